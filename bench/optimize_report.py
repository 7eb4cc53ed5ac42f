#!/usr/bin/env python3
"""Writes the frame engine's benchmark section of the report from what
bench/optimize.sh left in its output directory.

    optimize_report.py OUT REPORT MODE NOTE CORPUS...

The section stands between two marker lines in REPORT, which it replaces
(or adds at the end), so the merge benchmark's results stay as they are.
"""
import os
import platform
import subprocess
import sys

BEGIN = "<!-- bench/optimize.sh: begin -->"
END = "<!-- bench/optimize.sh: end -->"

TITLES = {
    "screen": "screen recording: a terminal typed line by line, 640×360",
    "testsrc": "ffmpeg's testsrc, 320×240, each frame saved by ImageMagick",
    "photo": "photo-like frames (the merge benchmark's corpus), 640×480",
    "sprites": "pixel-art sprites over a still background, 320×240",
    "peers": "peers' animations (gifsicle, ImageMagick, ffmpeg) joined with -a",
}


def timing(out, tag):
    try:
        with open(os.path.join(out, tag + ".time")) as f:
            words = f.read().split()
        return float(words[0]), int(words[1])
    except (OSError, ValueError, IndexError):
        return None, None


def size(out, corpus, what):
    try:
        return os.path.getsize(os.path.join(out, f"{corpus}.{what}.gif"))
    except OSError:
        return None


def checks(out, name):
    result = {}
    try:
        with open(os.path.join(out, name)) as f:
            for line in f:
                path, _, verdict = line.rstrip("\n").partition("\t")
                result[path.rsplit(".", 2)[-2]] = verdict
    except OSError:
        pass
    return result


def kb(n):
    return "–" if n is None else f"{n / 1000:,.1f} KB"


def secs(t):
    return "–" if t is None else (f"{t * 1000:.0f} ms" if t < 1 else f"{t:.2f} s")


def mib(k):
    return "–" if k is None else f"{k / 1024:.1f} MiB"


def frames_in(out, corpus):
    try:
        text = subprocess.run(["gifsicle", "--info", os.path.join(out, f"{corpus}.plain.gif")],
                              capture_output=True, text=True, check=True).stdout
        return text.split(" images")[0].rsplit(" ", 1)[-1]
    except (OSError, subprocess.CalledProcessError):
        return "?"


def main():
    out, report, mode, note = sys.argv[1:5]
    corpora = sys.argv[5:]
    lines = [BEGIN, "", "## Optimising and unoptimising (bench/optimize.sh)", ""]
    lines.append(
        f"One run ({mode} corpora) on {platform.machine()}, {os.cpu_count()} cores"
        + (f"; {note}" if note else "")
        + ". Bytes of each result; times are processor time (user and system; every tool "
        "runs on one core, and the machine is shared), medians of three runs (one when a run "
        "takes 5 s or more); gifsicle -O3 on the merge counts the merge's time too.")
    lines += ["", "| corpus | frames | plain merge | zoetrix -O | gifsicle -O3 | gifsicle -O3 on the merge "
              "| ImageMagick -layers Optimize |", "|---|---|---|---|---|---|---|"]
    totals = {k: 0 for k in ("plain", "O", "gifsicle", "gifsicle-merged", "imagemagick")}
    goals = []
    for c in corpora:
        s = {k: size(out, c, k) for k in totals}
        for k in totals:
            totals[k] += s[k] or 0
        pct = lambda k: "" if s[k] is None or not s["plain"] else f" ({100 * s[k] / s['plain']:.0f}%)"
        lines.append(f"| {TITLES.get(c, c)} | {frames_in(out, c)} | {kb(s['plain'])} | "
                     f"**{kb(s['O'])}**{pct('O')} | {kb(s['gifsicle'])}{pct('gifsicle')} | "
                     f"{kb(s['gifsicle-merged'])}{pct('gifsicle-merged')} | "
                     f"{kb(s['imagemagick'])}{pct('imagemagick')} |")
        if s["O"] is not None and s["gifsicle"] is not None:
            goals.append((f"{c}: -O no larger than gifsicle -O3", s["O"] <= s["gifsicle"]))
    lines.append(f"| total | | {kb(totals['plain'])} | **{kb(totals['O'])}** | {kb(totals['gifsicle'])} | "
                 f"{kb(totals['gifsicle-merged'])} | {kb(totals['imagemagick'])} |")
    goals.append(("in total, -O smaller than gifsicle -O3", totals["O"] < totals["gifsicle"]))

    lines += ["", "| corpus | merge | zoetrix -O | gifsicle -O3 | gifsicle -O3 on the merge | ImageMagick "
              "| zoetrix -U of the merge | giflib decode of the merge | peak memory: -O, gifsicle, ImageMagick |",
              "|---|---|---|---|---|---|---|---|---|"]
    for c in corpora:
        t = {k: timing(out, f"{c}.{k}") for k in
             ("plain", "O", "gifsicle", "gifsicle-merged", "imagemagick", "U", "decode")}
        o = t["O"][0]
        ratio = lambda k: "" if t[k][0] is None or not o else f" ({t[k][0] / o:.1f}×)"
        merged = t["gifsicle-merged"][0]
        if merged is not None and t["plain"][0] is not None:
            merged += t["plain"][0]
        merged_ratio = "" if merged is None or not o else f" ({merged / o:.1f}×)"
        lines.append(f"| {c} | {secs(t['plain'][0])} | **{secs(o)}** | {secs(t['gifsicle'][0])}{ratio('gifsicle')} | "
                     f"{secs(merged)}{merged_ratio} | {secs(t['imagemagick'][0])}{ratio('imagemagick')} | "
                     f"{secs(t['U'][0])} | {secs(t['decode'][0])} | {mib(t['O'][1])}, {mib(t['gifsicle'][1])}, "
                     f"{mib(t['imagemagick'][1])} |")
        if o and t["gifsicle"][0] is not None:
            goals.append((f"{c}: -O at least 10× as fast as gifsicle -O3", t["gifsicle"][0] >= 10 * o))
        if t["U"][0] is not None and t["decode"][0] is not None:
            goals.append((f"{c}: -U no slower than a decode of every frame (+ 20 ms to start)",
                          t["U"][0] <= t["decode"][0] + 0.02))

    lines += ["", "What each result shows, against the plain merge (the tests' composer over giflib):", ""]
    for c in corpora:
        ours = checks(out, f"{c}.check")
        theirs = checks(out, f"{c}.check-peers")
        said = "; ".join(f"{k}: {v}" for k, v in list(ours.items()) + list(theirs.items()))
        lines.append(f"- {c}: {said}")
    lines += ["", "Goals:", ""]
    lines += [f"- {'PASS' if ok else 'FAIL'}: {what}" for what, ok in goals]
    lines += ["", END]

    text = ""
    if os.path.exists(report):
        with open(report) as f:
            text = f.read()
    section = "\n".join(lines) + "\n"
    if BEGIN in text and END in text:
        head, rest = text.split(BEGIN, 1)
        text = head + section + rest.split(END, 1)[1].lstrip("\n")
    else:
        text = text + ("\n" if text and not text.endswith("\n\n") else "") + section
    os.makedirs(os.path.dirname(report) or ".", exist_ok=True)
    with open(report, "w") as f:
        f.write(text)


if __name__ == "__main__":
    main()
