"""NumPy references of what the image processor computes: packings, demosaicing and colour
formulas written from their definitions, independently of the SDK's code, so that the tests
can compare the SDK's results with them sample for sample."""
import numpy as np

# Luma weights of BT.601 in 14-bit fixed point (the weights OpenCV's RGB2GRAY uses).
LUMA = (4899, 9617, 1868)


def pack_lsb(samples, bits):
    """PFNC "p" packing of a (height, n) array: each row a little-endian bit stream, padded to whole bytes."""
    samples = np.asarray(samples, dtype=np.uint32)
    rows = []
    for row in samples:
        bitstream = ((row[:, None] >> np.arange(bits, dtype=np.uint32)) & 1).astype(np.uint8).ravel()
        rows.append(np.packbits(bitstream, bitorder="little"))
    return np.stack(rows)


def pack_gev(samples, bits):
    """GigE Vision "Packed": two samples in three bytes, the high bits first and last, the low bits shared."""
    samples = np.asarray(samples, dtype=np.uint32)
    height, n = samples.shape
    low = bits - 8
    out = np.zeros((height, n // 2 * 3 + (n % 2) * 2), dtype=np.uint8)
    a = samples[:, 0::2]
    b = samples[:, 1::2]
    pairs = b.shape[1]
    out[:, 0 : pairs * 3 : 3] = a[:, :pairs] >> low
    out[:, 1 : pairs * 3 : 3] = (a[:, :pairs] & ((1 << low) - 1)) | ((b & ((1 << low) - 1)) << 4)
    out[:, 2 : pairs * 3 : 3] = b >> low
    if n % 2:
        out[:, -2] = a[:, -1] >> low
        out[:, -1] = a[:, -1] & ((1 << low) - 1)
    return out


def scale(values, src_bits, dst_bits):
    """The most significant bits kept: a shift left or right."""
    values = np.asarray(values, dtype=np.int64)
    if dst_bits >= src_bits:
        return values << (dst_bits - src_bits)
    return values >> (src_bits - dst_bits)


def luma(rgb):
    rgb = np.asarray(rgb, dtype=np.int64)
    return (rgb[..., 0] * LUMA[0] + rgb[..., 1] * LUMA[1] + rgb[..., 2] * LUMA[2] + 8192) >> 14


# Where red lies in the 2 x 2 cells of each Bayer pattern: (row, column).
RED_AT = {"RG": (0, 0), "GR": (0, 1), "GB": (1, 0), "BG": (1, 1)}


def bayer_sites(height, width, pattern):
    """0 for red, 1 for green, 2 for blue at every pixel."""
    ry, rx = RED_AT[pattern]
    y, x = np.mgrid[0:height, 0:width]
    red = ((y & 1) == ry) & ((x & 1) == rx)
    blue = ((y & 1) != ry) & ((x & 1) != rx)
    return np.where(red, 0, np.where(blue, 2, 1))


def mosaic_of(rgb, pattern):
    """The Bayer mosaic of an RGB image: each pixel keeps the colour of its site."""
    h, w, _ = rgb.shape
    sites = bayer_sites(h, w, pattern)
    return np.take_along_axis(rgb, sites[..., None], axis=2)[..., 0]


def _padded(mosaic, border):
    # Mirrored without repeating the edge, which keeps every site's colour.
    return np.pad(np.asarray(mosaic, dtype=np.int64), border, mode="reflect")


def demosaic_bilinear(mosaic, pattern):
    """Each missing colour the mean of its nearest sites, rounded half up."""
    h, w = mosaic.shape
    p = _padded(mosaic, 1)

    def at(dy, dx):
        return p[1 + dy : 1 + dy + h, 1 + dx : 1 + dx + w]

    cross = (at(-1, 0) + at(1, 0) + at(0, -1) + at(0, 1) + 2) >> 2
    diagonal = (at(-1, -1) + at(-1, 1) + at(1, -1) + at(1, 1) + 2) >> 2
    beside = (at(0, -1) + at(0, 1) + 1) >> 1
    above = (at(-1, 0) + at(1, 0) + 1) >> 1
    sites = bayer_sites(h, w, pattern)
    ry, _ = RED_AT[pattern]
    red_row = (np.mgrid[0:h, 0:w][0] & 1) == ry
    c = at(0, 0)
    r = np.where(sites == 0, c, np.where(sites == 2, diagonal, np.where(red_row, beside, above)))
    g = np.where(sites == 1, c, cross)
    b = np.where(sites == 2, c, np.where(sites == 0, diagonal, np.where(red_row, above, beside)))
    return np.stack([r, g, b], axis=-1)


def demosaic_nearest(mosaic, pattern, average_green=False):
    """Pixel replication over 2 x 2 cells (greens averaged at red and blue sites when asked)."""
    h, w = mosaic.shape
    p = _padded(mosaic, 1)[1:, 1:]  # one mirrored row and column after the image
    ry, rx = RED_AT[pattern]
    y, x = np.mgrid[0:h, 0:w]
    cy, cx = y & ~1, x & ~1
    r = p[cy + ry, cx + rx]
    b = p[cy + 1 - ry, cx + 1 - rx]
    sites = bayer_sites(h, w, pattern)
    beside = p[y, x ^ 1]
    if average_green:
        other = (beside + p[y ^ 1, x] + 1) >> 1
    else:
        other = beside
    g = np.where(sites == 1, p[y, x], other)
    return np.stack([r, g, b], axis=-1)


def _round_div16(values):
    return np.floor_divide(2 * values + 16, 32)


def demosaic_hq_linear(mosaic, pattern):
    """Malvar, He and Cutler's 5 x 5 filters (times 16), rounded half up."""
    h, w = mosaic.shape
    p = _padded(mosaic, 2)

    def at(dy, dx):
        return p[2 + dy : 2 + dy + h, 2 + dx : 2 + dx + w]

    c = at(0, 0)
    cross = at(-1, 0) + at(1, 0) + at(0, -1) + at(0, 1)
    diagonal = at(-1, -1) + at(-1, 1) + at(1, -1) + at(1, 1)
    far_h = at(0, -2) + at(0, 2)
    far_v = at(-2, 0) + at(2, 0)
    green = _round_div16(8 * c + 4 * cross - 2 * (far_h + far_v))
    beside = _round_div16(10 * c + 8 * (at(0, -1) + at(0, 1)) - 2 * diagonal - 2 * far_h + far_v)
    above = _round_div16(10 * c + 8 * (at(-1, 0) + at(1, 0)) - 2 * diagonal - 2 * far_v + far_h)
    other = _round_div16(12 * c + 4 * diagonal - 3 * (far_h + far_v))
    sites = bayer_sites(h, w, pattern)
    ry, _ = RED_AT[pattern]
    red_row = (np.mgrid[0:h, 0:w][0] & 1) == ry
    r = np.where(sites == 0, c, np.where(sites == 2, other, np.where(red_row, beside, above)))
    g = np.where(sites == 1, c, green)
    b = np.where(sites == 2, c, np.where(sites == 0, other, np.where(red_row, above, beside)))
    return np.stack([r, g, b], axis=-1)


def clip(values, bits):
    return np.clip(values, 0, (1 << bits) - 1)


def round_half_up(values):
    return np.floor(values + 0.5)


# Kr, Kb and whether the range is limited, per YCbCr family.
YCBCR_MATRICES = {"full601": (0.299, 0.114, False), "limited601": (0.299, 0.114, True), "limited709": (0.2126, 0.0722, True)}


def _coding(limited, bits):
    s = (1 << bits) / 256.0
    if limited:
        return 16 * s, 219 * s, 128 * s, 224 * s
    m = float((1 << bits) - 1)
    return 0.0, m, float(1 << (bits - 1)), m


def ycbcr_to_rgb(ycc, matrix, src_bits, dst_bits):
    kr, kb, limited = YCBCR_MATRICES[matrix]
    black, luma_range, centre, chroma_range = _coding(limited, src_bits)
    ycc = np.asarray(ycc, dtype=np.float64)
    y = (ycc[..., 0] - black) / luma_range
    pb = (ycc[..., 1] - centre) / chroma_range
    pr = (ycc[..., 2] - centre) / chroma_range
    r = y + 2 * (1 - kr) * pr
    b = y + 2 * (1 - kb) * pb
    g = (y - kr * r - kb * b) / (1 - kr - kb)
    m = float((1 << dst_bits) - 1)
    return clip(round_half_up(np.stack([r, g, b], axis=-1) * m), dst_bits).astype(np.int64)


def rgb_to_ycbcr(rgb, matrix, src_bits, dst_bits):
    kr, kb, limited = YCBCR_MATRICES[matrix]
    black, luma_range, centre, chroma_range = _coding(limited, dst_bits)
    rgb = np.asarray(rgb, dtype=np.float64) / float((1 << src_bits) - 1)
    y = kr * rgb[..., 0] + (1 - kr - kb) * rgb[..., 1] + kb * rgb[..., 2]
    pb = (rgb[..., 2] - y) / (2 * (1 - kb))
    pr = (rgb[..., 0] - y) / (2 * (1 - kr))
    out = np.stack([black + luma_range * y, centre + chroma_range * pb, centre + chroma_range * pr], axis=-1)
    return clip(round_half_up(out), dst_bits).astype(np.int64)
