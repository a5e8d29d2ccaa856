"""Calls the camera, image, list, system, interface, event-handler, transport-layer and camera
node-map functions of _PyOstrel with random arguments, looking for a crash or a hang: nothing a
Python program passes may end the process.

Each call takes 0 to 4 arguments drawn from a pool of bad values (None, out-of-range integers,
wrong types, empty handles) and live objects (cameras, images, lists, handlers, node maps and
nodes of simulated cameras); the first argument is mostly an object of the function's own
class, so that most calls get past the type check. Now and then the camera is stopped, started,
de-initialised or initialised between calls. Groups of functions run in child interpreters; a
child that dies or hangs names the function it was in, and the sweep goes on after it.

    .venv/bin/python scripts/bad_argument_sweep.py [CALLS_PER_FUNCTION]     (make sweep)

SWEEP_SEED chooses the random sequence. Run it under the sanitizer build to see reads of freed
memory that do not crash: PYTHONPATH=build/asan/stage with the sanitizer runtimes preloaded
(see make asan).
"""
import os
import random
import shutil
import subprocess
import sys

PREFIXES = (
    "ICameraBase_", "CameraBase_", "Camera_", "_SWIG_CamPtr_", "CameraList_", "ICameraList", "new_Camera", "delete_Camera",
    "IImage_", "Image_", "_SWIG_Img", "ImagePtr", "new_Image", "delete_Image", "ImageList_", "ImageUtility",
    "ISystem_", "System_", "_SWIG_SysPtr_", "new_System", "delete_System",
    "IInterface_", "Interface_", "_SWIG_IFacePtr_", "InterfaceList_", "new_Interface", "delete_Interface",
    "EventHandler_", "DeviceEventHandler_", "ImageEventHandler_", "ImageListEventHandler_", "LoggingEventHandler_",
    "DeviceArrival", "DeviceRemoval", "InterfaceEventHandler", "InterfaceArrival", "InterfaceRemoval", "SystemEventHandler",
    "IDevice", "IImageEvent", "IImageListEvent", "ILogging", "IInterface", "ISystemEvent", "LoggingEventData", "_SWIG_LogPtr",
    "TransportLayer", "INodeMap_", "INode_", "IInteger_", "CIntegerPtr_", "IValue_", "IEnumeration_", "CEnumerationPtr_",
    "ICommand_", "CCommandPtr_", "IFloat_", "IEnumerationT_PixelFormatEnums_", "IEnumerationT_StreamBufferHandlingModeEnums_",
    "IBase_", "CBasePtr_", "CNodePtr_", "CValuePtr_", "IBoolean_", "CBooleanPtr_", "IString_", "CStringPtr_", "IRegister_",
    "CRegisterPtr_", "IEnumEntry_", "CEnumEntryPtr_", "ICategory_", "CCategoryPtr_", "ISelector_", "CSelectorPtr_", "IPort_",
    "_SWIG_CFltPtr_", "CFloatPtr_", "CNodeMapPtr_", "CNodeMapDynPtr_", "INodeMapDyn_", "NodeMap_", "IDeviceInfo_",
    "CDeviceInfoPtr_", "MemoryPort_", "RegisterNodeCallback", "DeregisterNodeCallback", "NodeCallback_",
    "IImageProcessor_", "ImageProcessor_", "ChannelStatistics_",
)
# The utilities' records and point clouds.
PREFIXES += ("IPointCloud_", "PointCloud_", "Stereo3DPoint_", "StereoCameraParameters_", "PointCloudParameters_",
             "CCMSettings_")
# The video recorder and its option records.
PREFIXES += ("OstrelVideo_", "AVIOption_", "MJPGOption_", "H264Option_")
# A standalone node map with a node of every kind, over memory.
NODES_XML = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "data", "genicam", "binding", "nodes.xml")
LIFECYCLE = ("new_", "delete_", "disown_")
CLASSES = ("Camera", "ICamera", "Image", "IImage", "System", "ISystem", "Interface", "IInterface", "EventHandler",
           "DeviceEventHandler", "DeviceArrival", "DeviceRemoval", "InterfaceEventHandler", "InterfaceArrival",
           "InterfaceRemoval", "SystemEventHandler", "ImageEventHandler", "ImageListEventHandler", "LoggingEvent",
           "TransportLayer", "LibraryVersion", "ActionCommandResult")
CLASSES += ("ImageProcessor", "ChannelStatistics", "PointCloud", "Stereo3DPoint", "StereoCameraParameters", "PointCloudParameters", "CCMSettings")
CLASSES += ("OstrelVideo", "AVIOption", "MJPGOption", "H264Option")


def functions():
    import _PyOstrel as flat

    names = []
    for name in sorted(dir(flat)):
        if name.startswith("__") or not callable(getattr(flat, name)):
            continue
        if name.endswith(("_swigregister", "_swiginit")):
            continue
        if name.startswith("Camera_") and random.Random(name).random() > 0.05:
            continue  # the generated feature getters are alike: a sample is enough
        if name.startswith(PREFIXES):
            names.append(name)
        elif name.startswith(LIFECYCLE) and name.split("_", 1)[1].lstrip("_").startswith(CLASSES + ("SWIG_",)):
            names.append(name)
    return names


def pool():
    """The values calls draw from, the objects each class's functions mostly take first, and a
    function that changes the camera's state between calls."""
    import numpy
    import PyOstrel as ps

    system = ps.System.GetInstance()
    cams = system.GetCameras()
    cam = cams.GetByIndex(0)
    cam2 = cams.GetByIndex(1)
    cam2.Init()
    cam2.BeginAcquisition()
    image = cam2.GetNextImage(2000)
    cam2.EndAcquisition()
    ifaces = system.GetInterfaces()
    iface = ifaces.GetByIndex(0)
    made = ps.Image.Create(4, 4, 0, 0, ps.PixelFormat_Mono8, numpy.zeros(16, numpy.uint8))
    ilist = ps.ImageList()
    ilist.Add(made)

    class Img(ps.ImageEventHandler):
        def OnImageEvent(self, image):
            pass

    class Dev(ps.DeviceEventHandler):
        def OnDeviceEvent(self, name):
            pass

    class Log(ps.LoggingEventHandler):
        def OnLogEvent(self, e):
            pass

    class Arr(ps.InterfaceEventHandler):
        def OnDeviceArrival(self, c):
            pass

        def OnDeviceRemoval(self, c):
            pass

    class Proc(ps.ImageProcessor):
        def Convert(self, *args):
            return ps.ImageProcessor.Convert(self, *args)

    handlers = [Img(), Dev(), Log(), Arr()]
    processors = [ps.ImageProcessor(), Proc()]
    statistics = made.CalculateChannelStatistics(0)
    values = [
        None, 0, 1, -1, 2**31, 2**63, 2**64, -(2**63) - 1, 1.5, float("nan"), True, "x", "", b"x", "\ud800",
        bytearray(16), numpy.zeros(16, numpy.uint8), numpy.zeros((2, 3), numpy.float64), [], [bytearray(4)], (1,), {},
        object(), system, system.get(), cams, cam, cam.get(), cam2, image, image.get(), ps.ImagePtr(), ps.CameraPtr(),
        ps.InterfacePtr(), ps.SystemPtr(), made, ilist, ifaces, iface, ps.gcstring("x"), statistics,
        cam.TLDevice, cam.TLStream, system.TLSystem, ps.LoggingEventDataPtr(), ps.LibraryVersion(),
    ] + handlers + processors
    selves = {
        ("IImageProcessor_", "ImageProcessor_"): processors,
        ("ChannelStatistics_",): [statistics],
        ("ICameraBase_", "CameraBase_", "Camera_", "_SWIG_CamPtr_"): [cam, cam.get(), cam2, cam2.get(), ps.CameraPtr()],
        ("IImage_", "Image_", "_SWIG_Img"): [image, image.get(), made, made.get(), ps.ImagePtr()],
        ("ImageList_",): [ilist, ps.ImageList()],
        ("ISystem_", "System_", "_SWIG_SysPtr_"): [system, system.get(), ps.SystemPtr()],
        ("IInterface_", "Interface_", "_SWIG_IFacePtr_"): [iface, iface.get(), ps.InterfacePtr()],
        ("CameraList_",): [cams, ps.CameraList()],
        ("InterfaceList_",): [ifaces, ps.InterfaceList()],
        ("EventHandler_", "IDevice", "DeviceEventHandler_", "DeviceArrival", "DeviceRemoval", "InterfaceEventHandler",
         "ImageEventHandler_", "LoggingEventHandler_", "ILogging", "IImageEvent", "ISystemEvent", "SystemEventHandler",
         "InterfaceArrival", "InterfaceRemoval"): handlers,
        ("TransportLayerDevice",): [cam.TLDevice, cam2.TLDevice],
        ("TransportLayerStream",): [cam.TLStream, cam2.TLStream],
        ("TransportLayerSystem",): [system.TLSystem],
        ("TransportLayerInterface",): [iface.TLInterface],
        ("LoggingEventData", "_SWIG_LogPtr"): [ps.LoggingEventDataPtr()],
    }
    nodemap = cam2.GetNodeMap()
    width = nodemap.GetNode("Width")
    selves[("INodeMap_",)] = [nodemap, cam2.GetTLStreamNodeMap(), cam2.GetTLDeviceNodeMap(), iface.GetTLNodeMap()]
    selves[("INode_", "IInteger_", "CIntegerPtr_", "IValue_")] = [width, ps.CIntegerPtr(width), cam2.Width, cam2.TLStream.StreamBufferCountManual]
    selves[("IEnumeration_", "CEnumerationPtr_", "IEnumerationT_PixelFormatEnums_")] = [nodemap.GetNode("PixelFormat"), ps.CEnumerationPtr(nodemap.GetNode("PixelFormat")), cam2.PixelFormat]
    selves[("ICommand_", "CCommandPtr_")] = [nodemap.GetNode("TriggerSoftware"), ps.CCommandPtr(nodemap.GetNode("AcquisitionStart")), cam2.TriggerSoftware]
    selves[("IFloat_",)] = [nodemap.GetNode("Gain"), cam2.ExposureTime]
    selves[("IEnumerationT_StreamBufferHandlingModeEnums_",)] = [cam2.TLStream.StreamBufferHandlingMode]
    values += [nodemap, width, cam2.Width, cam2.PixelFormat]

    # Nodes of every kind, from the camera's node map and from a standalone one over memory.
    standalone = ps.NodeMap()
    standalone.LoadXMLFromFile(ps.gcstring(NODES_XML))
    port = ps.MemoryPort(0x100)
    standalone.Connect(port, "Device")
    kinds = {}
    for source in (nodemap, standalone):
        for node in source.GetNodes():
            kinds.setdefault(node.GetPrincipalInterfaceType(), []).append(node)
    rng = random.Random(0)
    some = {kind: rng.sample(nodes, min(6, len(nodes))) for kind, nodes in kinds.items()}
    everything = [n for nodes in some.values() for n in nodes]

    class Callback(ps.NodeCallback):
        def CallbackFunction(self, node):
            pass

    callback = Callback()
    pointer = {ps.intfIInteger: ps.CIntegerPtr, ps.intfIBoolean: ps.CBooleanPtr, ps.intfIString: ps.CStringPtr,
               ps.intfIRegister: ps.CRegisterPtr, ps.intfIEnumEntry: ps.CEnumEntryPtr, ps.intfICategory: ps.CCategoryPtr,
               ps.intfIFloat: ps.CFloatPtr, ps.intfICommand: ps.CCommandPtr, ps.intfIEnumeration: ps.CEnumerationPtr}
    for kind, prefixes in [
        (ps.intfIBoolean, ("IBoolean_", "CBooleanPtr_")), (ps.intfIString, ("IString_", "CStringPtr_")),
        (ps.intfIRegister, ("IRegister_", "CRegisterPtr_")), (ps.intfIEnumEntry, ("IEnumEntry_", "CEnumEntryPtr_")),
        (ps.intfICategory, ("ICategory_", "CCategoryPtr_")), (ps.intfIFloat, ("_SWIG_CFltPtr_", "CFloatPtr_")),
        (ps.intfIPort, ("IPort_",)),
    ]:
        nodes = some.get(kind, [])
        selves[prefixes] = nodes + [pointer[kind](n) for n in nodes if kind in pointer]
    selves[("IBase_", "CBasePtr_", "CNodePtr_", "CValuePtr_", "ISelector_", "CSelectorPtr_")] = everything
    selves[("CNodeMapPtr_", "CNodeMapDynPtr_", "INodeMapDyn_", "NodeMap_", "IDeviceInfo_", "CDeviceInfoPtr_")] = [
        standalone, nodemap, ps.CNodeMapPtr(nodemap), ps.CNodeMapDynPtr(standalone)]
    selves[("MemoryPort_",)] = [port, ps.MemoryPort(4)]
    selves[("RegisterNodeCallback", "DeregisterNodeCallback")] = everything
    selves[("NodeCallback_",)] = [callback]
    values += everything[::3] + [standalone, port, callback]

    cloud = ps.PointCloud()
    cloud.AddPoint(ps.Stereo3DPoint())
    records = [ps.Stereo3DPoint(), ps.StereoCameraParameters(), ps.PointCloudParameters(), ps.CCMSettings(), ps.ImagePixel()]
    selves[("IPointCloud_", "PointCloud_")] = [cloud, ps.PointCloud(cloud)]
    for record in records[:4]:
        selves[(type(record).__name__ + "_",)] = [record]
    disparity = ps.Image.Create(4, 4, 0, 0, ps.PixelFormat_Mono16, numpy.full(16, 640, numpy.uint16))
    values += records + [cloud, disparity, [0.0, 0.0]]

    # A recorder opened on a file, one not opened, and the option records; the child runs in a
    # folder of its own, so that any text value taken as a file name writes there.
    recorder = ps.OstrelVideo()
    recorder.Open("sweep.avi", ps.MJPGOption())
    video_records = [ps.AVIOption(), ps.MJPGOption(), ps.H264Option()]
    selves[("OstrelVideo_",)] = [recorder, ps.OstrelVideo()]
    for record in video_records:
        selves[(type(record).__name__ + "_",)] = [record]
    values += video_records + [recorder, "sweep.mp4"]

    def stir(rng):
        op = rng.choice(["deinit", "init", "begin", "end", "grab", "release"])
        try:
            if op == "deinit":
                cam2.DeInit()
            elif op == "init":
                cam2.Init()
            elif op == "begin":
                cam2.BeginAcquisition()
            elif op == "end":
                cam2.EndAcquisition()
            elif op == "grab":
                values.append(cam2.GetNextImage(50))
            else:
                image.Release()
        except Exception:
            pass

    return ps, values, selves, stir


def child(seed, calls, names):
    import tempfile

    import _PyOstrel as flat

    folder = tempfile.mkdtemp(prefix="ostrel-sweep-")
    os.chdir(folder)

    ps, values, selves, stir = pool()
    rng = random.Random(seed)
    for name in names:
        print("F", name, flush=True)
        fn = getattr(flat, name)
        own = [v for k, vs in selves.items() if name.startswith(k) for v in vs]
        for _ in range(calls):
            if name.startswith("delete_") and rng.random() < 0.8:
                continue
            arity = rng.randint(0, 4)
            args = [rng.choice(values) for _ in range(arity)]
            if args and own and rng.random() < 0.85:
                args[0] = rng.choice(own)
            if rng.random() < 0.02:
                stir(rng)
            try:
                fn(*args)
            except Exception:
                pass
    print("DONE", flush=True)
    shutil.rmtree(folder, ignore_errors=True)
    os._exit(0)


def run(names, calls, seed):
    """Runs one group in a child; returns its exit status, the functions it started, whether
    it finished, and the end of its error output."""
    env = dict(os.environ, OSTREL_SIM_CAMERAS="2")
    try:
        out = subprocess.run(
            [sys.executable, os.path.abspath(__file__), "--child", str(seed), str(calls)] + names,
            capture_output=True, text=True, timeout=180, env=env,
        )
        status = out.returncode
        stdout = out.stdout
    except subprocess.TimeoutExpired as e:
        status = "timeout"
        stdout = e.stdout.decode() if isinstance(e.stdout, bytes) else (e.stdout or "")
    started = [l[2:] for l in stdout.splitlines() if l.startswith("F ")]
    done = "DONE" in stdout
    return status, started, done, (out.stderr if status != "timeout" else "")


def main():
    calls = int(sys.argv[1]) if len(sys.argv) > 1 else 200
    names = functions()
    print(len(names), "functions", flush=True)
    failures = []
    queue = [names[i : i + 60] for i in range(0, len(names), 60)]
    seed = int(os.environ.get("SWEEP_SEED", "1"))
    while queue:
        group = queue.pop(0)
        status, started, done, err = run(group, calls, seed)
        if done:
            continue
        culprit = started[-1] if started else group[0]
        # The lines that say what went wrong: a sanitizer's summary, a fatal error, the last
        # line of a traceback.
        telling = [l for l in err.splitlines() if any(k in l for k in ("SUMMARY", "runtime error", "Fatal", "Error:"))]
        failures.append((culprit, status, seed, telling[:3] or err.splitlines()[-3:]))
        print("FAIL", culprit, status, " | ".join(telling[:3] or err.splitlines()[-3:]), flush=True)
        rest = group[group.index(culprit) + 1 :] if culprit in group else group[1:]
        if rest:
            queue.insert(0, rest)
    print("failures:", len(failures))
    for f in failures:
        print(f[0], f[1], "seed", f[2])
    return 1 if failures else 0


if __name__ == "__main__":
    if len(sys.argv) > 1 and sys.argv[1] == "--child":
        child(int(sys.argv[2]), int(sys.argv[3]), sys.argv[4:])
    else:
        sys.exit(main())
