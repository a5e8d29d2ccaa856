"""Images made from NumPy arrays and read back, for the utility and stereo tests."""
import numpy as np


def make_image(ps, array, fmt):
    """An image of the given format over a copy of array (rows, columns[, channels])."""
    array = np.ascontiguousarray(array)
    return ps.Image.Create(array.shape[1], array.shape[0], 0, 0, fmt, array.copy())


def pixels(image, dtype=None, channels=1):
    """The pixels of an image as an array of (height, width[, channels]); float formats too."""
    if dtype is None:
        return image.GetNDArray()
    flat = image.GetData().view(dtype)
    shape = (image.GetHeight(), image.GetWidth()) + ((channels,) if channels > 1 else ())
    return flat.reshape(shape)


# A small rectified stereo pair: 10 cm baseline, focal length 100 px, principal point (4, 3),
# disparities stored in 1/64 px.
F, B, CU, CV, SCALE = 100.0, 0.1, 4.0, 3.0, 1 / 64


def stereo_parameters(ps):
    p = ps.StereoCameraParameters()
    p.focalLength, p.baseline, p.principalPointU, p.principalPointV = F, B, CU, CV
    return p
