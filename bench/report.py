#!/usr/bin/env python3
"""Writes RESULTS.md from what bench/run.sh left in its results directory.

Usage: report.py RESULTS_DIR OUTPUT.md
"""

import json
import os
import re
import sys

TOOLS = ["copy", "cat", "zoetrix", "copy-null", "zoetrix-null", "gifsicle", "imagemagick",
         "zoetrix-info", "gifsicle-info", "zoetrix-batch", "gifsicle-batch"]
COMMANDS = {
    "copy": "zoetrix_copy FILES > out",
    "cat": "cat FILES > out",
    "zoetrix": "zoetrix -10 -l0 FILES > out.gif",
    "copy-null": "zoetrix_copy FILES > /dev/null",
    "zoetrix-null": "zoetrix -10 -l0 FILES > /dev/null",
    "gifsicle": "gifsicle --merge -d10 -l FILES -o out.gif",
    "imagemagick": "convert -delay 10 -loop 0 FILES out.gif",
    "zoetrix-info": "zoetrix --info FILES > out.txt",
    "gifsicle-info": "gifsicle --info FILES > out.txt",
    "zoetrix-batch": "zoetrix -q -b -l0 FILES",
    "gifsicle-batch": "gifsicle -b --loopcount FILES",
}
# Inspecting and rewriting in place, beside the merge and the peer doing the
# same: (work, zoetrix's tool, gifsicle's).
EDITS = [("what each file holds (--info)", "zoetrix-info", "gifsicle-info"),
         ("every file set to loop, in place (-b -l0)", "zoetrix-batch", "gifsicle-batch")]
OUT_SUFFIX = {"copy": "out", "cat": "out", "zoetrix": "gif", "gifsicle": "gif",
              "imagemagick": "gif"}


def reference(tool):
    """The copy run a tool's time is compared with: the one with the same output."""
    return "copy-null" if tool.endswith("-null") else "copy"


# The copier alone, in memory: which samples are photo frames and which flat
# images, and the least MB/s each kind must reach.
COPIER_GOALS = [("photo", ("photo",), 3000), ("flat", ("flat",), 4000)]
CORPORA = [
    ("photo", "Photo-like frames",
     "640×480 frames in 256 colours, one GIF file each: half by ffmpeg, half by ImageMagick"),
    ("flat", "Single-colour images",
     "Huge single- and two-colour images (8000×8000; 4000×4000 in a quick run): files 3, 10 "
     "and 17 by ffmpeg, the others by ImageMagick"),
    ("tiny", "Tiny files", "16×16 images, one GIF file each: half by ffmpeg, half by ImageMagick"),
    ("huge", "One huge input", "One image of grey noise in 256 shades, by ffmpeg"),
]


def read(path, default=None):
    try:
        with open(path, encoding="utf-8", errors="replace") as f:
            return f.read()
    except OSError:
        return default


def read_env(path):
    env = {}
    for line in (read(path, "") or "").splitlines():
        if "=" in line:
            k, v = line.split("=", 1)
            env[k] = v
    return env


def fmt_time(s):
    if s is None:
        return "—"
    if s < 1:
        return "%.1f ms" % (s * 1000) if s >= 0.01 else "%.2f ms" % (s * 1000)
    return "%.2f s" % s if s < 100 else "%.0f s" % s


def fmt_ratio(r):
    if r is None:
        return "—"
    return "%.1f×" % r if r < 100 else "%.0f×" % r


def fmt_mib(kib):
    return "—" if kib is None else "%.1f MiB" % (kib / 1024)


def fmt_mb(n):
    if n is None:
        return "—"
    return "%.1f MB" % (n / 1e6) if n >= 1e5 else "%.1f kB" % (n / 1e3)


class Measurement:
    def __init__(self, res, out, corpus, tool):
        tag = "%s.%s" % (corpus, tool)
        self.tool = tool
        self.present = os.path.exists(os.path.join(res, tag + ".rc"))
        self.rc = int((read(os.path.join(res, tag + ".rc"), "0") or "0").strip() or 0)
        self.note = (read(os.path.join(res, tag + ".note"), "") or "").strip()
        self.subset = (read(os.path.join(res, tag + ".subset"), "") or "").strip()
        self.err = read(os.path.join(res, tag + ".err"), "") or ""
        probe = read(os.path.join(res, tag + ".probe"))
        self.probe = float(probe) if probe else None
        self.rss = None
        t = read(os.path.join(res, tag + ".time"), "") or ""
        m = re.search(r"Maximum resident set size \(kbytes\): (\d+)", t)
        if m:
            self.rss = int(m.group(1))
        self.median = self.lo = self.hi = None
        self.runs = 0
        data = read(os.path.join(res, tag + ".json"))
        if data:
            r = json.loads(data)["results"][0]
            self.median, self.lo, self.hi = r["median"], r["min"], r["max"]
            self.runs = len(r["times"])
        elif self.present and self.rc == 0 and self.probe is not None:
            self.median = self.lo = self.hi = self.probe
            self.runs = 1
        self.out_bytes = None
        if tool in OUT_SUFFIX:
            path = os.path.join(out, "%s.%s.%s" % (corpus, tool, OUT_SUFFIX[tool]))
            self.out_bytes = os.path.getsize(path) if self.ok and os.path.exists(path) else None

    @property
    def ok(self):
        return self.present and self.rc == 0

    def failure(self):
        if self.note:
            return self.note
        lines = [l for l in self.err.splitlines() if l.strip() and not l.startswith("Merging ")]
        return "exit status %d: %s" % (self.rc, " / ".join(lines[-3:]) or "no message")


def copier_rates(res):
    """Bytes per second of the copier (Copier/NAME) on each sample NAME."""
    rates = {}
    for which in ["fixture", "corpus"]:
        data = read(os.path.join(res, "tracker.%s.json" % which))
        for b in json.loads(data).get("benchmarks", []) if data else []:
            if b["name"].startswith("Copier/"):
                rates[b["name"].split("/", 1)[1]] = b.get("bytes_per_second", 0)
    return rates


def goal(name, ok, detail):
    if ok is None:
        return "| %s | not measured | %s |" % (name, detail)
    return "| %s | %s | %s |" % (name, "**PASS**" if ok else "**FAIL**", detail)


def main():
    res, md_path = sys.argv[1], sys.argv[2]
    mode = os.path.basename(res.rstrip("/")).replace("results-", "")
    out = os.path.join(os.path.dirname(res.rstrip("/")), "out-" + mode)
    meta = read_env(os.path.join(res, "meta.env"))
    versions = read_env(os.path.join(res, "versions.txt"))
    checks = [l.split("\t") for l in (read(os.path.join(res, "checks.txt"), "") or "").splitlines()
              if l.strip()]

    L = []
    L.append("# Zoetrix benchmark results")
    L.append("")
    L.append("Made by `bench/run.sh`%s on %s; the whole run took %s min. See bench/README.md for "
             "what each corpus is and how to read the tables." % (
                 " with ZOETRIX_BENCH_QUICK=1 (small corpora)" if mode == "quick" else "",
                 meta.get("start", "?"), "%.1f" % (int(meta.get("seconds", "0")) / 60)))
    L.append("")
    L.append("## Machine")
    L.append("")
    L.append("- %s cores (`nproc`), CPU: %s, memory %s, Linux %s" % (
        meta.get("nproc", "?"), meta.get("cpu", "?"), meta.get("mem", "?"), meta.get("kernel", "?")))
    L.append("- load average (1, 5, 15 min) at the start: %s; at the end: %s" % (
        meta.get("load_start", "?"), meta.get("load_end", "?")))
    # The benchmark itself keeps one core busy, which shows in the load
    # average at the end.
    try:
        busy = (float(meta.get("load_start", "0").split()[0]) > 0.5 or
                float(meta.get("load_end", "0").split()[0]) > 1.5)
    except ValueError:
        busy = True
    if busy:
        L.append("- **Other work (builds, tests, a fuzzer) was running on this 2-core machine during "
                 "the run, so the figures may be disturbed**, the slow peers' most.")
    if meta.get("note"):
        L.append("- What else ran: " + meta["note"])
    L.append("")
    L.append("## Tool versions")
    L.append("")
    for k in ["zoetrix", "gifsicle", "imagemagick", "ffmpeg", "hyperfine", "cat", "giflib",
              "benchmark", "compiler"]:
        if k in versions:
            L.append("- %s: %s" % (k, versions[k]))
    L.append("")

    ms = {}
    for corpus, title, what in CORPORA:
        info = meta.get("corpus_" + corpus)
        if not info:
            continue
        count, size = (int(x) for x in info.split())
        tools = {t: Measurement(res, out, corpus, t) for t in TOOLS}
        ms[corpus] = tools
        L.append("## %s (`%s`): %d file%s, %s" % (title, corpus, count, "" if count == 1 else "s",
                                                    fmt_mb(size)))
        L.append("")
        L.append(what + ".")
        L.append("")
        L.append("× copy: against the copy program with the same output (a file, or /dev/null).")
        L.append("")
        L.append("| tool | command | median | min … max | runs | × copy | peak memory | output |")
        L.append("| --- | --- | ---: | ---: | ---: | ---: | ---: | ---: |")
        notes = []
        for t in TOOLS:
            m = tools[t]
            if not m.present:
                continue
            if not m.ok:
                what = "stopped at the cap" if m.note.startswith("stopped") else "failed"
                L.append("| %s | `%s` | %s | | | | %s | |" % (t, COMMANDS[t], what, fmt_mib(m.rss)))
                notes.append("%s: %s" % (t, m.failure()))
                continue
            if m.note:
                notes.append("%s: %s" % (t, m.note))
            ref = tools[reference(t)]
            copy = ref.median if ref.ok else None
            ratio = m.median / copy if copy and not m.subset else None
            rng = "%s … %s" % (fmt_time(m.lo), fmt_time(m.hi)) if m.runs > 1 else ""
            name = t
            if m.subset:
                name = "%s (%s files)" % (t, m.subset)
                k, n = (int(x) for x in m.subset.split(" of "))
                notes.append("%s ran on the first %d of the %d files only: it holds every "
                             "image decoded, 8 bytes a pixel. Scaled to all %d files its time "
                             "would be about %s, %s the copy program's." % (
                                 t, k, n, n, fmt_time(m.median * n / k),
                                 fmt_ratio(m.median * n / k / copy) if copy else "?"))
            L.append("| %s | `%s` | %s | %s | %d | %s | %s | %s |" % (
                name, COMMANDS[t], fmt_time(m.median), rng, m.runs, fmt_ratio(ratio),
                fmt_mib(m.rss), fmt_mb(m.out_bytes)))
        L.append("")
        for n in notes:
            L.append("- " + n)
        if notes:
            L.append("")

    edit_rows = []
    photo = ms.get("photo", {})
    for work, ours, peer in EDITS:
        z, g, merge = photo.get(ours), photo.get(peer), photo.get("zoetrix")
        if z is None or not z.present:
            continue
        zt = z.median if z.ok else None
        gt = g.median if g is not None and g.ok else None
        mt = merge.median if merge is not None and merge.ok else None
        edit_rows.append("| %s | %s | %s | %s | %s |" % (
            work, fmt_time(zt), fmt_ratio(zt / mt) if zt and mt else "—", fmt_time(gt),
            fmt_ratio(gt / zt) if zt and gt else "—"))
    if edit_rows:
        L.append("## Editing and inspecting the photo frames")
        L.append("")
        L.append("Medians from the photo table above. × merge: zoetrix's time for the work "
                 "against its merge of the same files into one animation; gifsicle ÷ zoetrix: "
                 "how many times zoetrix's time gifsicle takes for the same work.")
        L.append("")
        L.append("| work | zoetrix | × merge | gifsicle | gifsicle ÷ zoetrix |")
        L.append("| --- | ---: | ---: | ---: | ---: |")
        L.extend(edit_rows)
        L.append("")

    # Goals
    def med(c, t):
        m = ms.get(c, {}).get(t)
        return m.median if m is not None and m.ok and not m.subset else None

    def leq_ratio(c, t, ref, limit):
        a, b = med(c, t), med(c, ref)
        if a is None or b is None:
            return None, "—"
        return a <= limit * b, "%s vs %s: %s" % (t, ref, fmt_ratio(a / b))

    def faster(c, t, peer, factor):
        a, b = med(c, t), med(c, peer)
        if a is None or b is None:
            m = ms.get(c, {}).get(peer)
            if m is not None and m.present and not m.ok and a is not None:
                return None, "%s did not finish: %s" % (peer, m.failure())
            return None, "—"
        return b >= factor * a, "%s takes %s zoetrix's time" % (peer, fmt_ratio(b / a))

    L.append("## Goals")
    L.append("")
    L.append("| goal | result | measured |")
    L.append("| --- | --- | --- |")
    rows = [
        ("photo: zoetrix ≤ 2× copy, output to a file", leq_ratio("photo", "zoetrix", "copy", 2)),
        ("photo: zoetrix ≤ 2.5× copy, output to /dev/null",
         leq_ratio("photo", "zoetrix-null", "copy-null", 2.5)),
        ("photo: ≥ 100× faster than gifsicle", faster("photo", "zoetrix", "gifsicle", 100)),
        ("photo: ≥ 40× faster than ImageMagick", faster("photo", "zoetrix", "imagemagick", 40)),
        ("single-colour: zoetrix ≤ 1.3× copy", leq_ratio("flat", "zoetrix", "copy", 1.3)),
        ("single-colour: ≥ 500× faster than gifsicle", faster("flat", "zoetrix", "gifsicle", 500)),
        ("tiny files: zoetrix ≤ 1.1× copy", leq_ratio("tiny", "zoetrix", "copy", 1.1)),
    ]
    for name, (ok, detail) in rows:
        L.append(goal(name, ok, detail))
    copier = copier_rates(res)
    for kind, prefixes, least in COPIER_GOALS:
        got = {n: r for n, r in copier.items() if n.startswith(prefixes)}
        name = "the copier alone, in memory: ≥ %d MB/s on %s images" % (least, kind)
        if not got:
            L.append(goal(name, None, "—"))
            continue
        slowest = min(got, key=got.get)
        L.append(goal(name, got[slowest] >= least * 1e6, "slowest of %d: %s at %.0f MB/s" % (
            len(got), slowest, got[slowest] / 1e6)))
    one = read(os.path.join(res, "one-tiny.zoetrix.time"), "") or ""
    m1 = re.search(r"Maximum resident set size \(kbytes\): (\d+)", one)
    hz = ms.get("huge", {}).get("zoetrix")
    if m1 and hz is not None and hz.rss is not None:
        a, b = int(m1.group(1)), hz.rss
        L.append(goal("peak memory: one tiny input and the huge input within 1 MiB",
                      abs(a - b) <= 1024, "%s vs %s" % (fmt_mib(a), fmt_mib(b))))
    else:
        L.append(goal("peak memory: one tiny input and the huge input within 1 MiB", None, "—"))
    zoe = [(c, ms[c]["zoetrix"]) for c in ms if ms[c]["zoetrix"].present]
    bad = ["%s: %s" % (c, m.failure()) for c, m in zoe if not m.ok or m.note]
    L.append(goal("zoetrix succeeds on every corpus", not bad if zoe else None,
                  "; ".join(bad).replace("|", "\\|") or "%d corpora" % len(zoe)))
    failed_checks = [c for c in checks if len(c) > 2 and c[2] == "FAIL"]
    L.append(goal("frames: zoetrix's output decodes to its inputs' frames and gifsicle's",
                  not failed_checks if checks else None,
                  "%d checks, %d failed" % (len(checks), len(failed_checks))))
    L.append("")

    L.append("## Frame checks")
    L.append("")
    L.append("Each output is decoded with giflib (`zoetrix_framecheck`): per frame its size, offset "
             "and a hash of its pixels as RGB through the frame's colour table; the list must equal "
             "that of the inputs' first images.")
    L.append("")
    L.append("| corpus | compared | result | detail |")
    L.append("| --- | --- | --- | --- |")
    for c in checks:
        c = (c + ["", "", "", ""])[:4]
        detail = re.sub(r"^1 frames", "1 frame", c[3]).replace("|", "\\|")
        L.append("| %s | %s | %s | %s |" % (c[0], c[1], "**FAIL**" if c[2] == "FAIL" else c[2],
                                            detail))
    L.append("")

    L.append("## The copier alone, in memory (`zoetrix_tracker_bench`)")
    L.append("")
    L.append("MB/s of compressed data (10^6 bytes per second, CPU time). `Copier` is the image data "
             "copier alone (`copy_image_data`) as the program runs it, `Portable` the same taking "
             "codes one at a time (the way of CPUs without AVX2), `Merge` the whole merge of the "
             "file, `Memcpy` a memcpy of the same image data bytes.")
    L.append("")
    L.append("| benchmark | MB/s | bytes | × memcpy time |")
    L.append("| --- | ---: | ---: | ---: |")
    for which in ["fixture", "corpus"]:
        data = read(os.path.join(res, "tracker.%s.json" % which))
        if not data:
            continue
        bms = json.loads(data).get("benchmarks", [])
        rates = {b["name"]: b.get("bytes_per_second", 0) for b in bms}
        for b in bms:
            name = b["name"]
            rate = b.get("bytes_per_second", 0)
            sample = name.split("/", 1)[1] if "/" in name else name
            mem = rates.get("Memcpy/" + sample)
            slow = mem / rate if mem and rate and not name.startswith("Memcpy") else None
            L.append("| %s | %.1f | %d | %s |" % (name, rate / 1e6, b.get("compressed_bytes", 0),
                                                 fmt_ratio(slow)))
    L.append("")

    with open(md_path, "w", encoding="utf-8") as f:
        f.write("\n".join(L))
    print("\n".join(L))


if __name__ == "__main__":
    main()
