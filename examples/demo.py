"""A first look at PyOstrel: what the module offers today.

Run with `make demo`. Acquisition from the simulated camera joins this demo as soon as the
SDK has cameras; until then it shows the module's frame (versions, constants, the GenICam
utilities, how an SDK failure reaches Python) and the GenICam engine: a camera description
loaded into a node map whose registers live in memory, read and written through nodes and
typed node pointers.
"""
import pathlib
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

    genicam_node_map()

    print("Cameras and images come with the next parts of the SDK; see README.md for what works today.")


DESCRIPTION = pathlib.Path(__file__).resolve().parent.parent / "tests" / "data" / "genicam" / "binding" / "nodes.xml"


def genicam_node_map():
    print("GenICam node map:")
    nodemap = ps.NodeMap()
    t0 = time.perf_counter()
    nodemap.LoadXMLFromFile(ps.gcstring(str(DESCRIPTION)))
    print(f"  loaded {DESCRIPTION.name}: {nodemap.GetNumNodes()} nodes of '{nodemap.GetModelName()}' "
          f"in {(time.perf_counter() - t0) * 1000:.1f} ms")
    registers = ps.MemoryPort(0x100)  # the device's registers, here plain memory
    nodemap.Connect(registers, "Device")

    width = ps.CIntegerPtr(nodemap.GetNode("Width"))
    width.SetValue(640)
    print(f"  Width = {width.GetValue()} {width.GetUnit()} "
          f"(min {width.GetMin()}, max {width.GetMax()}, increment {width.GetInc()}), "
          f"register bytes {registers.Read(0, 4).hex()}")
    try:
        width.SetValue(641)
    except ps.OstrelException as e:
        print(f"  Width = 641 is refused: {ps.OstrelException.message}")

    exposure = ps.CFloatPtr(nodemap.GetNode("ExposureTime"))
    exposure.SetValue(2500.0)
    print(f"  ExposureTime = {exposure.GetValue()} {exposure.GetUnit()}, readable: {ps.IsReadable(exposure)}")

    mode = ps.CEnumerationPtr(nodemap.GetNode("AcquisitionMode"))
    mode.FromString("SingleFrame")
    symbolics = [ps.CEnumEntryPtr(e).GetSymbolic() for e in mode.GetEntries()]
    print(f"  AcquisitionMode = {mode.ToString()} of {symbolics}")

    root = ps.CCategoryPtr(nodemap.GetNode("Root"))
    print("  categories: " + ", ".join(f.GetNode().GetName() for f in root.GetFeatures()))


if __name__ == "__main__":
    main()
