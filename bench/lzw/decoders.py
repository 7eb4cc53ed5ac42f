#!/usr/bin/python3
"""Decodes the GIFs that `zoetrix_lzw_bench --write DIR` wrote with other
decoders: ImageMagick, Pillow, ffmpeg and Chromium (headless), and compares
each one's pixels with NAME.rgb, what they must be. Streams that keep a full
table before a clear, and the last entry's first use, are read the same way by
all of them, or this says which file and which decoder differ.

Usage: bench/lzw/decoders.py DIR   (run with Debian's python3, which has Pillow)
Exit status 0 when every decoder gives every file's pixels, 1 otherwise.
"""
import base64
import glob
import os
import subprocess
import sys
import tempfile

from PIL import Image

IMAGEMAGICK = next(c for c in ('/usr/bin/convert-im6.q16', '/usr/bin/magick') if os.path.exists(c))


def fnv1a(data):
    h = 0x811C9DC5
    for b in data:
        h = ((h ^ b) * 0x01000193) & 0xFFFFFFFF
    return h


def imagemagick(path):
    return subprocess.run([IMAGEMAGICK, path, '-depth', '8', 'rgb:-'], capture_output=True).stdout


def pillow(path):
    with Image.open(path) as im:
        return im.convert('RGB').tobytes()


def ffmpeg(path):
    return subprocess.run(['ffmpeg', '-v', 'error', '-i', path, '-frames:v', '1', '-f', 'rawvideo',
                           '-pix_fmt', 'rgb24', '-'], capture_output=True).stdout


# The page holds each GIF as an image; once all are loaded it draws each one
# and writes a hash of its pixels (FNV-1a of the RGB bytes) into the page.
PAGE = '''<!doctype html><body>%s<script>
window.onload = () => {
  const lines = [];
  for (const img of document.images) {
    const canvas = document.createElement('canvas');
    canvas.width = img.naturalWidth;
    canvas.height = img.naturalHeight;
    const g = canvas.getContext('2d');
    g.drawImage(img, 0, 0);
    const px = g.getImageData(0, 0, canvas.width, canvas.height).data;
    let h = 0x811c9dc5;
    for (let i = 0; i < px.length; i += 4)
      for (let k = 0; k < 3; ++k) h = Math.imul(h ^ px[i + k], 0x01000193) >>> 0;
    lines.push(img.alt + ' ' + h);
  }
  document.body.textContent = 'RES' + 'ULTS ' + lines.join(' ; ') + ' E' + 'ND';
};
</script></body>'''


def chromium(paths):
    images = ''.join(f'<img alt="{os.path.basename(p)}" src="data:image/gif;base64,'
                     f'{base64.b64encode(open(p, "rb").read()).decode()}">' for p in paths)
    with tempfile.TemporaryDirectory() as tmp:
        page = os.path.join(tmp, 'page.html')
        with open(page, 'w') as f:
            f.write(PAGE % images)
        out = subprocess.run(['chromium', '--headless', '--no-sandbox', '--disable-gpu',
                              '--user-data-dir=' + os.path.join(tmp, 'profile'),
                              '--virtual-time-budget=600000', '--dump-dom', 'file://' + page],
                             capture_output=True, text=True).stdout
    body = out[out.index('RESULTS ') + 8:out.index(' END')]
    return {name: h for name, h in (line.split(' ') for line in body.split(' ; '))}


def main():
    paths = sorted(glob.glob(os.path.join(sys.argv[1], '*.gif')))
    wanted = {}
    for p in paths:
        wanted[p] = open(p[:p.rindex('.', 0, p.rindex('.'))] + '.rgb', 'rb').read()
    failures = 0
    for name, decode in (('ImageMagick', imagemagick), ('Pillow', pillow), ('ffmpeg', ffmpeg)):
        bad = [p for p in paths if decode(p) != wanted[p]]
        print(f'{name}: {len(paths) - len(bad)} of {len(paths)} files decode to their pixels')
        for p in bad:
            print(f'  differs: {p}')
        failures += len(bad)
    hashes = chromium(paths)
    bad = [p for p in paths if hashes.get(os.path.basename(p)) != str(fnv1a(wanted[p]))]
    print(f'Chromium: {len(paths) - len(bad)} of {len(paths)} files decode to their pixels')
    for p in bad:
        print(f'  differs: {p}')
    failures += len(bad)
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
