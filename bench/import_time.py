"""Import time of PyOstrel, against importing NumPy alone (which PyOstrel needs anyway).

Each figure is the median of fresh interpreter runs, so nothing is cached in-process.
"""
import statistics
import subprocess
import sys

RUNS = 15


def median_import_seconds(statement):
    code = f"import time; t = time.perf_counter(); {statement}; print(time.perf_counter() - t)"
    times = []
    for _ in range(RUNS):
        out = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True, check=True)
        times.append(float(out.stdout))
    return statistics.median(times)


def main():
    numpy_s = median_import_seconds("import numpy")
    ostrel_s = median_import_seconds("import PyOstrel")
    print(f"import numpy     {numpy_s * 1000:7.1f} ms")
    print(f"import PyOstrel  {ostrel_s * 1000:7.1f} ms  (NumPy included; ratio to NumPy alone {ostrel_s / numpy_s:.2f}x; budget 500 ms)")


if __name__ == "__main__":
    main()
