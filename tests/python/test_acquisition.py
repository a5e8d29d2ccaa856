"""Acquisition into NumPy from simulated cameras: the test pattern pixel by pixel, acquisition
modes, software trigger, the stream's buffer handling modes and statistics, timeouts, waits that
let other Python threads run and that end when acquisition stops, images held across
EndAcquisition, GetNextImageSync, user buffers and raw register access."""
import re
import threading
import time
import weakref

import numpy
import pytest

import _PyOstrel as flat


def configure(ps, cam, width=64, height=8, offset_x=0, offset_y=0, binning=(1, 1), pixel_format=None):
    """Sets the image region (binning first, since it scales the bounds) and the test pattern."""
    cam.BinningHorizontal.SetValue(binning[0])
    cam.BinningVertical.SetValue(binning[1])
    cam.OffsetX.SetValue(0)
    cam.OffsetY.SetValue(0)
    cam.Width.SetValue(width)
    cam.Height.SetValue(height)
    cam.OffsetX.SetValue(offset_x)
    cam.OffsetY.SetValue(offset_y)
    if pixel_format is not None:
        cam.PixelFormat.SetValue(pixel_format)
    cam.TestPattern.SetValue(ps.TestPattern_Increment)


def use_software_trigger(ps, cam):
    cam.TriggerSelector.SetValue(ps.TriggerSelector_FrameStart)
    cam.TriggerMode.SetValue(ps.TriggerMode_On)
    cam.TriggerSource.SetValue(ps.TriggerSource_Software)


def trigger(cam, count):
    """Fires software triggers and waits until the stream has seen every frame."""
    stream = cam.TLStream
    before = stream.StreamStartedFrameCount.GetValue()
    for _ in range(count):
        cam.TriggerSoftware.Execute()
    deadline = time.monotonic() + 10
    while stream.StreamStartedFrameCount.GetValue() < before + count and time.monotonic() < deadline:
        time.sleep(0.002)
    assert stream.StreamStartedFrameCount.GetValue() == before + count


def take_all(cam):
    """The frame IDs of every image waiting in the stream, each released."""
    ids = []
    while cam.TLStream.StreamOutputBufferCount.GetValue() > 0:
        image = cam.GetNextImage(1000)
        ids.append(image.GetFrameID())
        image.Release()
    return ids


# Unpacked Mono and Bayer formats: (format, bits per sample, NumPy element type).
UNPACKED = [
    ("Mono8", 8, numpy.uint8),
    ("Mono10", 10, numpy.uint16),
    ("Mono12", 12, numpy.uint16),
    ("Mono16", 16, numpy.uint16),
    ("BayerRG8", 8, numpy.uint8),
    ("BayerGB8", 8, numpy.uint8),
    ("BayerGR8", 8, numpy.uint8),
    ("BayerBG8", 8, numpy.uint8),
    ("BayerRG16", 16, numpy.uint16),
]
# (width, height, OffsetX, OffsetY, binning): at the origin; offset so that 8-bit samples wrap
# within a row; binned, with offsets in binned pixels.
REGIONS = [
    (64, 16, 0, 0, (1, 1)),
    (300, 18, 1020, 254, (1, 1)),
    (256, 40, 248, 340, (2, 4)),
]


@pytest.mark.parametrize("region", REGIONS, ids=["origin", "offset", "binned"])
@pytest.mark.parametrize("name, bits, dtype", UNPACKED, ids=[f[0] for f in UNPACKED])
def test_pattern_is_exact(ps, cam, name, bits, dtype, region):
    width, height, offset_x, offset_y, binning = region
    configure(ps, cam, width, height, offset_x, offset_y, binning, getattr(ps, "PixelFormat_" + name))
    cam.BeginAcquisition()
    y, x = numpy.mgrid[0:height, 0:width]
    for n in range(3):
        image = cam.GetNextImage(5000)
        assert image.GetFrameID() == n
        assert (image.GetWidth(), image.GetHeight()) == (width, height)
        assert (image.GetXOffset(), image.GetYOffset()) == (offset_x, offset_y)
        assert image.GetPixelFormat() == getattr(ps, "PixelFormat_" + name)
        array = image.GetNDArray()
        image.Release()
        assert array.dtype == dtype and array.shape == (height, width)
        expected = (x + offset_x + y + offset_y + n) % (1 << bits)
        numpy.testing.assert_array_equal(array, expected.astype(dtype))
    cam.EndAcquisition()


def test_frame_ids_restart_with_each_acquisition(ps, cam):
    configure(ps, cam)
    for _ in range(2):
        cam.BeginAcquisition()
        ids = []
        for _ in range(3):
            image = cam.GetNextImage(5000)
            ids.append(image.GetFrameID())
            image.Release()
        cam.EndAcquisition()
        assert ids == [0, 1, 2]


@pytest.mark.parametrize("mode, frames", [("SingleFrame", 1), ("MultiFrame", 4)])
def test_frame_count_modes(ps, cam, mode, frames):
    configure(ps, cam)
    cam.AcquisitionMode.SetValue(getattr(ps, "AcquisitionMode_" + mode))
    cam.AcquisitionFrameCount.SetValue(4)
    cam.BeginAcquisition()
    ids = []
    for _ in range(frames):
        image = cam.GetNextImage(5000)
        ids.append(image.GetFrameID())
        image.Release()
    assert ids == list(range(frames))
    with pytest.raises(ps.OstrelException):
        cam.GetNextImage(300)
    assert ps.OstrelException.errorcode == ps.OSTREL_ERR_TIMEOUT
    cam.EndAcquisition()


def test_software_trigger(ps, cam):
    configure(ps, cam)
    use_software_trigger(ps, cam)
    cam.BeginAcquisition()
    with pytest.raises(ps.OstrelException):
        cam.GetNextImage(200)
    cam.TriggerSoftware.Execute()
    image = cam.GetNextImage(5000)
    assert image.GetFrameID() == 0
    image.Release()
    with pytest.raises(ps.OstrelException):
        cam.GetNextImage(200)
    cam.EndAcquisition()


# Ten triggered frames arrive into three buffers while the program takes none.
@pytest.mark.parametrize(
    "mode, handed_out, dropped, lost",
    [
        ("OldestFirst", [0, 1, 2], 0, 7),
        ("OldestFirstOverwrite", [7, 8, 9], 7, 0),
        ("NewestOnly", [9], 9, 0),
        ("NewestFirst", [9, 8, 7], 7, 0),
    ],
)
def test_buffer_handling_modes(ps, cam, mode, handed_out, dropped, lost):
    configure(ps, cam)
    stream = cam.TLStream
    stream.StreamBufferCountManual.SetValue(3)
    stream.StreamBufferHandlingMode.SetValue(getattr(ps, "StreamBufferHandlingMode_" + mode))
    use_software_trigger(ps, cam)
    cam.BeginAcquisition()
    trigger(cam, 10)
    assert stream.StreamDroppedFrameCount.GetValue() == dropped
    assert stream.StreamLostFrameCount.GetValue() == lost
    assert take_all(cam) == handed_out
    assert stream.StreamDeliveredFrameCount.GetValue() == len(handed_out)
    cam.EndAcquisition()


class TestWaiting:
    def test_timeout_raises_after_about_the_time_asked(self, ps, cam):
        configure(ps, cam)
        use_software_trigger(ps, cam)
        cam.BeginAcquisition()
        for timeout_ms in (0, 300):
            start = time.monotonic()
            with pytest.raises(ps.OstrelException):
                cam.GetNextImage(timeout_ms)
            elapsed = time.monotonic() - start
            assert ps.OstrelException.errorcode == ps.OSTREL_ERR_TIMEOUT
            assert timeout_ms / 1000 * 0.8 <= elapsed < timeout_ms / 1000 + 2.0

    def test_negative_timeout_fits_no_form(self, cam):
        with pytest.raises(TypeError) as info:
            cam.GetNextImage(-1)
        assert str(info.value) == (
            "Wrong number or type of arguments for overloaded function '_SWIG_CamPtr_GetNextImage'.\n"
            "  Possible C/C++ prototypes are:\n"
            "    Ostrel::CameraBase::GetNextImage(uint64_t,uint64_t)\n"
            "    Ostrel::CameraBase::GetNextImage(uint64_t)\n"
            "    Ostrel::CameraBase::GetNextImage()\n"
        )
        with pytest.raises(TypeError) as info:
            flat.ICameraBase_GetNextImage(cam.get(), 1.5)
        assert "    Ostrel::ICameraBase::GetNextImage(uint64_t,uint64_t)\n" in str(info.value)

    def test_other_threads_run_while_one_waits(self, ps, cam):
        configure(ps, cam)
        use_software_trigger(ps, cam)
        cam.BeginAcquisition()
        ticks = []
        stop = threading.Event()

        def count():
            while not stop.is_set():
                ticks.append(1)
                time.sleep(0.001)

        counter = threading.Thread(target=count)
        counter.start()
        try:
            with pytest.raises(ps.OstrelException):
                cam.GetNextImage(500)
        finally:
            stop.set()
            counter.join()
        assert len(ticks) > 20

    def test_a_trigger_from_another_thread_ends_an_infinite_wait(self, ps, cam):
        configure(ps, cam)
        use_software_trigger(ps, cam)
        cam.BeginAcquisition()
        timer = threading.Timer(0.2, cam.TriggerSoftware.Execute)
        timer.start()
        image = cam.GetNextImage()
        timer.join()
        assert image.GetFrameID() == 0
        image.Release()

    @pytest.mark.parametrize("stop", ["EndAcquisition", "DeInit"])
    def test_stopping_from_another_thread_ends_an_infinite_wait(self, ps, cam, stop):
        configure(ps, cam)
        use_software_trigger(ps, cam)
        cam.BeginAcquisition()
        timer = threading.Timer(0.2, getattr(cam, stop))
        timer.start()
        with pytest.raises(ps.OstrelException):
            cam.GetNextImage()
        timer.join()
        assert ps.OstrelException.errorcode == ps.OSTREL_ERR_ABORT
        assert not cam.IsStreaming()


# A child that waits for a frame that never comes (software trigger, none fired) until SIGINT
# arrives; WAIT is the wait, AFTER what it does once the KeyboardInterrupt is caught (nothing:
# let it end the program).
CTRL_C_CHILD = """
import os, sys, time
import PyOstrel as ps
system = ps.System.GetInstance()
cameras = system.GetCameras()
cam = cameras[0]
cameras.Clear()
cam.Init()
cam.TriggerSelector.SetValue(ps.TriggerSelector_FrameStart)
cam.TriggerMode.SetValue(ps.TriggerMode_On)
cam.TriggerSource.SetValue(ps.TriggerSource_Software)
cam.BeginAcquisition()
print("waiting", flush=True)
started = time.monotonic()
try:
    {wait}
except KeyboardInterrupt:
    print("interrupted after %.3f s" % (time.monotonic() - started), flush=True)
    {after}
    raise
"""

GRAB_AFTER_CTRL_C = """assert cam.IsStreaming()
    cam.TriggerSoftware.Execute()
    image = cam.GetNextImage(5000)
    assert image.GetFrameID() == 0
    image.Release()
    stream = cam.TLStream
    print("grabbed", stream.StreamLostFrameCount.GetValue(), stream.StreamDroppedFrameCount.GetValue(),
          cam.GetNumImagesInUse(), flush=True)
    cam.EndAcquisition()
    cam.DeInit()
    sys.exit(3)"""


@pytest.mark.parametrize(
    "wait",
    ["cam.GetNextImage()", "cam.GetNextImage(8000)", "cam.GetNextImageSync(ps.cvar.EVENT_TIMEOUT_INFINITE)"],
    ids=["infinite", "8000 ms", "sync"],
)
@pytest.mark.parametrize("after", ["pass", GRAB_AFTER_CTRL_C], ids=["uncaught", "caught then grab"])
def test_ctrl_c_ends_a_wait_for_an_image(wait, after):
    import signal
    import subprocess
    import sys

    child = subprocess.Popen(
        [sys.executable, "-c", CTRL_C_CHILD.format(wait=wait, after=after)],
        stdout=subprocess.PIPE,
        stderr=subprocess.PIPE,
        text=True,
    )
    try:
        assert child.stdout.readline().strip() == "waiting"
        time.sleep(0.3)
        child.send_signal(signal.SIGINT)
        out, err = child.communicate(timeout=30)
    finally:
        child.kill()
    lines = out.splitlines()
    assert lines and lines[0].startswith("interrupted after"), (out, err)
    waited = float(lines[0].split()[2])
    assert 0.3 <= waited < 1.3
    if after == "pass":
        assert child.returncode != 0 and "KeyboardInterrupt" in err, err
    else:
        # Caught, the camera still streams, the next frame comes, nothing lost or held.
        assert child.returncode == 3, err
        assert lines[1] == "grabbed 0 0 0"


def test_a_stall_from_held_images_says_so(ps, cam):
    configure(ps, cam)
    cam.TLStream.StreamBufferCountManual.SetValue(3)
    cam.BeginAcquisition()
    held = [cam.GetNextImage(5000) for _ in range(3)]
    with pytest.raises(ps.OstrelException) as info:
        cam.GetNextImage(200)
    message = str(info.value)
    assert info.value.errorcode == ps.OSTREL_ERR_TIMEOUT
    assert "within 200 ms" in message and "all 3 buffers of stream 0 are held by images" in message
    assert "Release()" in message and "StreamBufferCountManual" in message
    held[0].Release()
    cam.GetNextImage(5000).Release()
    for image in held[1:]:
        image.Release()
    # A timeout with buffers free says nothing about them.
    cam.EndAcquisition()
    use_software_trigger(ps, cam)
    cam.BeginAcquisition()
    with pytest.raises(ps.OstrelException) as info:
        cam.GetNextImage(50)
    assert "held" not in str(info.value)
    cam.EndAcquisition()


class TestImagesInUse:
    def test_count_follows_release(self, ps, cam):
        configure(ps, cam)
        cam.BeginAcquisition()
        images = [cam.GetNextImage(5000) for _ in range(3)]
        assert cam.GetNumImagesInUse() == 3
        images[0].Release()
        assert cam.GetNumImagesInUse() == 2
        del images[1]
        assert cam.GetNumImagesInUse() == 1
        images[-1].Release()
        assert cam.GetNumImagesInUse() == 0
        cam.EndAcquisition()

    @pytest.mark.parametrize("stop", ["EndAcquisition", "DeInit"])
    def test_images_stay_valid_after_acquisition_stops(self, ps, cam, stop):
        configure(ps, cam)
        cam.BeginAcquisition()
        image = cam.GetNextImage(5000)
        expected = image.GetNDArray()
        getattr(cam, stop)()
        numpy.testing.assert_array_equal(image.GetNDArray(), expected)
        image.Release()
        assert cam.GetNumImagesInUse() == 0


def test_next_image_sync_is_a_list_of_one(ps, cam):
    configure(ps, cam)
    cam.BeginAcquisition()
    images = cam.GetNextImageSync(5000)
    assert len(images) == 1 and images[0].GetFrameID() == 0
    images.Release()
    cam.EndAcquisition()


class TestUserBuffers:
    def payload(self, ps, cam):
        configure(ps, cam)
        return cam.PayloadSize.GetValue()

    def test_one_block(self, ps, cam):
        size = self.payload(ps, cam)
        block = bytearray(size * 4)
        cam.SetBufferOwnership(ps.OSTREL_BUFFER_OWNERSHIP_USER)
        cam.SetUserBuffers(block, len(block))
        assert cam.GetUserBufferTotalSize() == len(block)
        cam.BeginAcquisition()
        image = cam.GetNextImage(5000)
        array = image.GetNDArray()
        image.Release()
        cam.EndAcquisition()
        y, x = numpy.mgrid[0:8, 0:64]
        numpy.testing.assert_array_equal(array, (x + y) % 256)
        cam.SetBufferOwnership(ps.OSTREL_BUFFER_OWNERSHIP_SYSTEM)

    def test_separate_buffers(self, ps, cam):
        size = self.payload(ps, cam)
        buffers = [numpy.zeros(size, numpy.uint8) for _ in range(3)]
        cam.SetBufferOwnership(ps.OSTREL_BUFFER_OWNERSHIP_USER)
        cam.SetUserBuffers(buffers, 3, size)
        assert (cam.GetUserBufferCount(), cam.GetUserBufferSize()) == (3, size)
        cam.BeginAcquisition()
        image = cam.GetNextImage(5000)
        image.Release()
        cam.EndAcquisition()
        # Each frame went into one of the arrays.
        assert any(b.any() for b in buffers)
        cam.SetBufferOwnership(ps.OSTREL_BUFFER_OWNERSHIP_SYSTEM)

    @pytest.mark.parametrize(
        "make_args",
        [lambda size: (bytearray(10), size), lambda size: ([bytearray(size)] * 2, 3, size), lambda size: ([bytearray(size - 1)], 1, size)],
        ids=["block", "too-few", "too-small"],
    )
    def test_buffers_smaller_than_stated_are_refused(self, ps, cam, make_args):
        args = make_args(self.payload(ps, cam))
        with pytest.raises(ps.OstrelException):
            cam.SetUserBuffers(*args)
        assert ps.OstrelException.errorcode == ps.OSTREL_ERR_BUFFER_TOO_SMALL

    @pytest.mark.parametrize("buffer", [b"read-only bytes", 1234, "text", [1, 2]], ids=["bytes", "int", "str", "ints"])
    def test_only_writable_memory_is_accepted(self, cam, buffer):
        with pytest.raises(TypeError) as info:
            cam.SetUserBuffers(buffer, 4)
        assert str(info.value) == "in method '_SWIG_CamPtr_SetUserBuffers', argument 2 of type 'void *const'"
        with pytest.raises(TypeError) as info:
            cam.SetUserBuffers([buffer], 1, 4)
        assert str(info.value) == "in method '_SWIG_CamPtr_SetUserBuffers', argument 2 of type 'void **const'"

    def test_none_reaches_the_sdk_as_null(self, ps, cam):
        with pytest.raises(ps.OstrelException):
            cam.SetUserBuffers(None, 100)

    @staticmethod
    def resizable(buffer):
        """Whether the camera has let go of a bytearray: Python refuses to resize one that is
        still lent out."""
        try:
            buffer.extend(b"x")
        except BufferError:
            return False
        del buffer[-1]
        return True

    @pytest.mark.parametrize("one_block", [True, False], ids=["one-block", "separate"])
    def test_memory_is_let_go_when_replaced_and_its_last_image_released(self, ps, cam, one_block):
        size = self.payload(ps, cam)
        first = bytearray(size * 2)
        cam.SetBufferOwnership(ps.OSTREL_BUFFER_OWNERSHIP_USER)
        if one_block:
            cam.SetUserBuffers(first, len(first))
        else:
            cam.SetUserBuffers([first], 1, size)
        # Neither the end of acquisition nor DeInit lets go: the memory stays set for the
        # next acquisition, as memory the program manages itself does.
        cam.BeginAcquisition()
        image = cam.GetNextImage(5000)
        cam.EndAcquisition()
        cam.DeInit()
        cam.Init()
        configure(ps, cam)
        assert not self.resizable(first)
        assert cam.GetUserBufferTotalSize() == (len(first) if one_block else size)
        # New buffers replace it; the image taken from it still holds it, and its pixels.
        cam.SetUserBuffers(bytearray(size * 2), size * 2)
        assert not self.resizable(first)
        y, x = numpy.mgrid[0:8, 0:64]
        numpy.testing.assert_array_equal(image.GetNDArray(), (x + y) % 256)
        image.Release()
        assert self.resizable(first)
        cam.SetBufferOwnership(ps.OSTREL_BUFFER_OWNERSHIP_SYSTEM)

    def test_memory_given_in_a_loop_is_not_kept(self, ps, cam):
        size = self.payload(ps, cam)
        cam.SetBufferOwnership(ps.OSTREL_BUFFER_OWNERSHIP_USER)
        gone = []
        for _ in range(20):
            block = numpy.zeros(size * 2, numpy.uint8)
            gone.append(weakref.ref(block))
            cam.SetUserBuffers(block, block.nbytes)
            del block
        # Only the last arrays given are still needed by the camera.
        assert [r() is None for r in gone] == [True] * 19 + [False]
        cam.SetBufferOwnership(ps.OSTREL_BUFFER_OWNERSHIP_SYSTEM)

    def test_a_refused_call_keeps_nothing(self, ps, cam):
        size = self.payload(ps, cam)
        cam.SetBufferOwnership(ps.OSTREL_BUFFER_OWNERSHIP_USER)
        held = bytearray(size * 2)
        cam.SetUserBuffers(held, len(held))
        cam.BeginAcquisition()
        refused = bytearray(size * 2)
        with pytest.raises(ps.OstrelException):
            cam.SetUserBuffers(refused, len(refused))
        assert ps.OstrelException.errorcode == ps.OSTREL_ERR_BUSY
        assert self.resizable(refused) and not self.resizable(held)
        cam.EndAcquisition()
        cam.SetBufferOwnership(ps.OSTREL_BUFFER_OWNERSHIP_SYSTEM)


class TestRegisterAccess:
    def register_address(self, cam, name):
        xml = cam.GetGuiXml()
        match = re.search(r'<IntReg Name="%s"[^>]*>.*?<Address>(0x[0-9A-Fa-f]+|\d+)</Address>' % name, xml, re.S)
        assert match, name
        return int(match.group(1), 0)

    def test_read_and_write_one_register(self, ps, cam):
        address = self.register_address(cam, "WidthReg")
        cam.Width.SetValue(96)
        assert cam.ReadPort(address) == 96
        assert flat.ICameraBase_ReadPort(cam.get(), address) == 96
        cam.WritePort(address, 128)
        assert cam.ReadPort(address) == 128

    def test_value_must_fit_32_bits(self, cam):
        address = self.register_address(cam, "WidthReg")
        for function, target in ((flat._SWIG_CamPtr_WritePort, cam), (flat.ICameraBase_WritePort, cam.get())):
            with pytest.raises(OverflowError) as info:
                function(target, address, 2**32)
            assert str(info.value) == "in method '%s', argument 3 of type 'uint32_t'" % function.__name__
        with pytest.raises(TypeError) as info:
            flat.ICameraBase_ReadPort(cam.get(), "0x100")
        assert str(info.value) == "in method 'ICameraBase_ReadPort', argument 2 of type 'uint64_t'"

    def test_bad_address_raises(self, ps, cam):
        with pytest.raises(ps.OstrelException):
            cam.ReadPort(0xFFFFFFF0)

    def test_not_on_the_implementation_class(self, ps):
        assert not hasattr(flat, "CameraBase_ReadPort")
        assert ps.CameraBase.ReadPort is ps.ICameraBase.ReadPort
