"""A first look at PyOstrel: what the module offers today.

Run with `make demo`. Acquisition from the simulated camera joins this demo as soon as the
SDK has cameras; until then it shows the module's frame: versions, constants, the GenICam
utilities and how an SDK failure reaches Python.
"""
import time

t0 = time.perf_counter()
import PyOstrel as ps  # noqa: E402

import_ms = (time.perf_counter() - t0) * 1000


def main():
    print(f"PyOstrel {ps.KORDO_OSTREL_VERSION_MAJOR}.{ps.KORDO_OSTREL_VERSION_MINOR}."
          f"{ps.KORDO_OSTREL_VERSION_TYPE}.{ps.KORDO_OSTREL_VERSION_BUILD} "
          f"imported in {import_ms:.0f} ms")

    constants = [n for n, v in vars(ps).items() if isinstance(v, int) and not n.startswith("__")]
    print(f"{len(constants)} integer constants, for example "
          f"PixelFormat_Mono8={ps.PixelFormat_Mono8}, OSTREL_ERR_TIMEOUT={ps.OSTREL_ERR_TIMEOUT}, "
          f"RW={ps.RW}")
    print(f"cvar: EVENT_TIMEOUT_INFINITE={ps.cvar.EVENT_TIMEOUT_INFINITE}")

    print("GenICam utilities:")
    print(f"  Tokenize('Width, Height,OffsetX', ',') -> {ps.Tokenize('Width, Height,OffsetX', ',')}")
    print(f"  UrlEncode('Local:camera file.zip') -> {ps.UrlEncode('Local:camera file.zip')}")
    print(f"  Combine(RO, WO) -> {ps.Combine(ps.RO, ps.WO)} (NA = {ps.NA})")

    print("An SDK failure arrives as OstrelException:")
    try:
        ps.ThrowBadAlloc()
    except ps.OstrelException as e:
        print(f"  {e}")
        print(f"  errorcode={ps.OstrelException.errorcode} message={ps.OstrelException.message!r}")

    print("Cameras, images and node maps come with the next parts of the SDK; "
          "see README.md for what works today.")


if __name__ == "__main__":
    main()
