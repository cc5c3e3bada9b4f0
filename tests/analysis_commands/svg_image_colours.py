# The colours of the PNG images of an SVG file (wmf2svg writes a metafile's
# bitmaps as PNG files beside it): one line per image, its distinct colours
# as #RRGGBB.
# Only the standard library, so that it runs wherever python3 does.
import base64, re, struct, sys, zlib
def colours(png):
    assert png[:8] == b'\x89PNG\r\n\x1a\n'
    at, idat, palette = 8, b'', None
    while at < len(png):
        n, kind = struct.unpack('>I4s', png[at:at + 8])
        body = png[at + 8:at + 8 + n]
        if kind == b'IHDR':
            w, h, depth, ctype = struct.unpack('>IIBB', body[:10])
        elif kind == b'PLTE':
            palette = [tuple(body[i:i + 3]) for i in range(0, len(body), 3)]
        elif kind == b'IDAT':
            idat += body
        at += 12 + n
    channels = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}[ctype]
    bpp = max(1, channels * depth // 8)
    stride = (w * channels * depth + 7) // 8
    raw, rows, prev, seen = zlib.decompress(idat), [], bytearray(stride), set()
    for y in range(h):
        f, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - bpp] if i >= bpp else 0
            b, c = prev[i], prev[i - bpp] if i >= bpp else 0
            if f == 1: line[i] = (line[i] + a) & 255
            elif f == 2: line[i] = (line[i] + b) & 255
            elif f == 3: line[i] = (line[i] + (a + b) // 2) & 255
            elif f == 4:
                p = a + b - c; pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        prev = line
        for x in range(w):
            if depth < 8:
                v = (line[x * depth // 8] >> (8 - depth - (x * depth) % 8)) & ((1 << depth) - 1)
                px = (v if ctype == 3 else v * 255 // ((1 << depth) - 1),)
            else:
                px = tuple(line[x * bpp:(x + 1) * bpp])
            if ctype == 3: px = palette[px[0]]
            elif ctype == 0: px = px * 3
            seen.add('#%02X%02X%02X' % px[:3])
    return seen
import os
svg = open(sys.argv[1]).read()
# An image is embedded as base64 data or written beside the SVG file and
# named in its xlink:href.
pictures = [base64.b64decode(data) for data in re.findall(r'data:image/png;base64,([A-Za-z0-9+/=\s]+)', svg)]
folder = os.path.dirname(os.path.abspath(sys.argv[1]))
for image in re.findall(r'<image[^>]*>', svg):
    name = re.search(r'xlink:href="([^"]+)"', image)
    if name and not name.group(1).startswith('data:'):
        pictures.append(open(os.path.join(folder, name.group(1)), 'rb').read())
if not pictures: sys.exit('no image')
for png in pictures:
    print(' '.join(sorted(colours(png))))
