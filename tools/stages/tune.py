#!/usr/bin/env python3
"""Tunes the move limits and star scores of stages toward the difficulty curve, with the bot.

    python3 tools/stages/tune.py [--stages 71-300] [--seeds 8] [--rounds 4] [--skip 1,2,5]
    python3 tools/stages/tune.py --stars-from build/difficulty.json

Each round plays every stage of the range with the bot (tools/difficulty/run's workers), and
moves each stage's move limit toward the clear rate of the curve there (more moves when the bot
clears it too rarely, fewer when too often). The limits land in tools/stages/tuning.json; stages
71-300 are then rewritten by make_stages.py, and the limit of a stage below 71 is changed in its
file (the one line; the file stays as the editor writes it). Stages named by --skip (and those
listed in /work/notes-style tutorial lists given by --skip-file) are left alone.

--stars-from sets the star scores from a table of runs: one star at the 20th percentile of the
won runs' scores, two at the median and three at the 80th percentile, rounded to 100.
"""
import argparse
import importlib.machinery
import importlib.util
import json
import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.abspath(os.path.join(HERE, "..", ".."))
sys.path.insert(0, HERE)
import make_stages  # noqa: E402

_run = os.path.join(ROOT, "tools", "difficulty", "run")
_loader = importlib.machinery.SourceFileLoader("difficulty", _run)
difficulty = importlib.util.module_from_spec(importlib.util.spec_from_loader("difficulty", _loader))
_loader.exec_module(difficulty)

MIN_MOVES, MAX_MOVES = 8, 50


def load_tuning():
    if os.path.exists(make_stages.TUNING):
        with open(make_stages.TUNING, encoding="utf-8") as f:
            return json.load(f)
    return {}


def save_tuning(t):
    with open(make_stages.TUNING, "w", encoding="utf-8", newline="\n") as f:
        json.dump({k: t[k] for k in sorted(t, key=int)}, f, indent=1, sort_keys=True)
        f.write("\n")


def patch_field(n, key, value):
    """Changes one number field of a stage file in place, keeping the rest byte for byte."""
    path = difficulty.stage_file(n)
    with open(path, encoding="utf-8-sig") as f:
        text = f.read()
    new, count = re.subn(r'(\n\t"%s": )-?\d+' % re.escape(key), lambda m: m.group(1) + str(int(value)), text)
    if count != 1:
        raise SystemExit("tune: %s has no single %s" % (path, key))
    if new != text:
        with open(path, "w", encoding="utf-8-sig", newline="\n") as f:
            f.write(new)


def apply(tuning, stages):
    gen = [n for n in stages if n >= make_stages.FIRST]
    if gen:
        make_stages.main([str(min(gen)), str(max(gen))])
    for n in stages:
        if n >= make_stages.FIRST:
            continue
        t = tuning.get(str(n))
        if not t:
            continue
        if "moves" in t:
            patch_field(n, "limit_Move", t["moves"])
        if "stars" in t:
            for k, v in zip(("scoreStar1", "scoreStar2", "scoreStar3"), t["stars"]):
                patch_field(n, k, v)


TOO_HARD, TOO_EASY = 10.0, 14.0


def next_moves(tried, want, m):
    """The next move limit to try: a bracket search over the limits tried so far (the clear
    rate grows with the moves, give or take the noise of a few seeds)."""
    got = tried[str(m)]
    if want - TOO_HARD <= got <= want + TOO_EASY:
        return m
    hard = [int(k) for k, v in tried.items() if v < want - TOO_HARD]
    easy = [int(k) for k, v in tried.items() if v > want + TOO_EASY]
    lo = max(hard) if hard else None
    hi = min(easy) if easy else None
    if lo is not None and hi is not None and lo < hi:
        mid = (lo + hi) // 2
        if mid in (lo, hi) or str(mid) in tried:
            # Nothing left between them: keep the one nearer the curve.
            return min((lo, hi), key=lambda k: abs(tried[str(k)] - want))
        return mid
    # Past the bracket, steps grow with the distance from the curve.
    if got < want:
        up = m * 1.5 if got == 0 else m + max(2.0, (want - got) / 5.0)
        return min(MAX_MOVES, int(round(up)))
    down = m * 0.65 if got == 100 else min(m - 2.0, m * (1.0 - (got - want) / 200.0))
    new = max(MIN_MOVES, int(round(down)))
    if lo is not None and new <= lo:
        new = lo + 1 if lo + 1 < m else m
    return new


def current_moves(n):
    return difficulty.move_limit(n)


def parse_range(text):
    """"71-300", "73,75,104" or both mixed."""
    out = []
    for part in text.split(","):
        lo, _, hi = part.strip().partition("-")
        out += range(int(lo), int(hi or lo) + 1)
    return sorted(set(out))


def stars_from(rows, tuning, stages):
    for r in rows:
        n = r["stage"]
        if n not in stages:
            continue
        p20, p50, p80 = r["clear_score_p20"], r["clear_score_p50"], r["clear_score_p80"]
        if not p50:
            continue
        s1 = max(500, int(round(p20 * 0.8 / 100.0)) * 100)
        s2 = max(s1 + 100, int(round(p50 / 100.0)) * 100)
        s3 = max(s2 + 100, int(round(p80 / 100.0)) * 100)
        tuning.setdefault(str(n), {})["stars"] = [s1, s2, s3]


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--stages", default="71-300")
    ap.add_argument("--seeds", type=int, default=8)
    ap.add_argument("--rounds", type=int, default=4)
    ap.add_argument("--jobs", type=int, default=4)
    ap.add_argument("--skip", default="")
    ap.add_argument("--build", default=os.path.join(ROOT, "build"))
    ap.add_argument("--stars-from")
    a = ap.parse_args()
    stages = [n for n in parse_range(a.stages) if os.path.exists(difficulty.stage_file(n))]
    skip = {int(x) for x in a.skip.split(",") if x.strip()}
    stages = [n for n in stages if n not in skip]
    tuning = load_tuning()
    if a.stars_from:
        with open(a.stars_from, encoding="utf-8") as f:
            rows = json.load(f)["stages"]
        stars_from(rows, tuning, set(stages))
        save_tuning(tuning)
        apply(tuning, stages)
        return 0
    worker = difficulty.build_worker(a.build)
    resources = os.path.join(a.build, "resources")
    for rnd in range(a.rounds):
        files = [difficulty.stage_file(n) for n in stages]
        rows = difficulty.summarise(difficulty.play(worker, resources, files, a.seeds, a.jobs, progress=False))
        changed = 0
        off = []
        for r in rows:
            n = r["stage"]
            t = tuning.setdefault(str(n), {})
            m = current_moves(n)
            want, got = difficulty.target(n), r["clear_rate"]
            hist = t.setdefault("tried", {})
            hist[str(m)] = got
            new = next_moves(hist, want, m)
            if new != m:
                t["moves"] = new
                changed += 1
            if abs(got - want) > 15:
                off.append("%d:%.0f/%.0f@%d" % (n, got, want, m))
        save_tuning(tuning)
        apply(tuning, stages)
        print("round %d: %d limits changed; far from the curve: %s" % (rnd + 1, changed, " ".join(off)))
        sys.stdout.flush()
        if not changed:
            break
    return 0


if __name__ == "__main__":
    sys.exit(main())
