#!/usr/bin/python3
"""Whole processes side by side: tavrik-encode against qrencode and segno.

Every run is a whole process (or, for segno, one Python process writing all
the files), started here and reaped with wait4, so its CPU time (user +
system, its waited-for children included) comes from the kernel's own
accounting. The runs of a comparison are interleaved in a random order, many
times over, and each figure is the median of its runs; a ratio divides two
medians of this one run.

    /usr/bin/python3 bench/process_bench.py --encode build-bench/cli/tavrik-encode \
        [--file-costs build-bench/bench/file_costs]

With --file-costs, what one file of the batch costs follows, stage by stage
(bench/file_costs.cpp), each beside segno's CPU time per file of this run.
"""
import argparse
import os
import platform
import random
import shutil
import statistics
import subprocess
import sys
import tempfile

SEGNO_SCRIPT = r"""
import sys, segno
ids, out = sys.argv[1], sys.argv[2]
with open(ids, encoding="utf-8") as f:
    for n, line in enumerate(f, 1):
        segno.make_qr(line.rstrip("\n"), error="l").save(f"{out}/{n}.png", scale=4, border=4)
"""

QRENCODE_LOOP = r"""
n=0
while IFS= read -r id; do
  n=$((n + 1))
  qrencode -o "$2/$n.png" "$id"
done < "$1"
"""


def cpu_seconds(argv, cwd):
    """Runs argv to its end; its user + system CPU time, children included."""
    with open(os.devnull, "wb") as null:
        pid = os.posix_spawn(argv[0], argv, os.environ,
                             file_actions=[(os.POSIX_SPAWN_OPEN, 0, os.devnull, os.O_RDONLY, 0),
                                           (os.POSIX_SPAWN_DUP2, null.fileno(), 1)])
    _, status, usage = os.wait4(pid, 0)
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit(f"process_bench: {' '.join(argv[:3])}... failed with {status}")
    return usage.ru_utime + usage.ru_stime


def fresh(path):
    shutil.rmtree(path, ignore_errors=True)
    os.makedirs(path)
    return path


def measure(commands, repetitions):
    """commands: name -> argv, or a function of the round giving it.
    Interleaved in a new random order each round."""
    times = {name: [] for name in commands}
    order = list(commands)
    for run in range(repetitions):
        random.shuffle(order)
        for name in order:
            argv = commands[name](run) if callable(commands[name]) else commands[name]
            times[name].append(cpu_seconds(argv, None))
    return {name: statistics.median(t) for name, t in times.items()}


def machine():
    model = "unknown CPU"
    try:
        out = subprocess.run(["lscpu"], capture_output=True, text=True).stdout
        for line in out.splitlines():
            if line.startswith("Model name:"):
                model = line.split(":", 1)[1].strip()
    except OSError:
        pass
    return f"{model}, {os.cpu_count()} cores, {platform.system()} {platform.release()}"


FILE_STAGES = {
    "encode": "the text to its module grid",
    "png": "the grid to PNG bytes in memory (libpng, zlib)",
    "write": "the grid to its file as the batch writes it (PNG included)",
    "both": "png, then unnamed, file by file",
    "unnamed": "kernel alone: O_TMPFILE, write, linkat, close",
    "plain": "kernel alone: create new (O_EXCL), write, close; not whole-or-nothing",
    "rename": "kernel alone: named temporary file, write, close, rename",
}


def file_costs(program, work):
    """bench/file_costs's microseconds per file, by stage."""
    folder = fresh(os.path.join(work, "file-costs"))
    out = subprocess.run([program, folder], capture_output=True, text=True, check=True).stdout
    shutil.rmtree(folder, ignore_errors=True)
    return {name: float(us) for name, us in (line.split() for line in out.splitlines()[1:])}


def print_file_costs(costs, ours, segno):
    """The stages of one file of the batch against segno's whole time per file."""
    per_file = segno * 1e6 / 1000
    print(f"\nOne file of the batch by stage (bench/file_costs: one thread, CPU microseconds a "
          f"file, medians); segno took {per_file:.1f} a file above, tavrik-encode "
          f"{ours * 1e6 / 1000:.1f} (both threads)\n")
    print("| stage | microseconds | of segno's file |")
    print("|---|---:|---:|")
    for name, text in FILE_STAGES.items():
        print(f"| {name}: {text} | {costs[name]:.1f} | {costs[name] / per_file:.3f} |")
    least = costs["encode"] + costs["both"]
    print(f"| encode + both: the least a file that appears whole costs | {least:.1f} | "
          f"{least / per_file:.3f} |")


def version_of(argv):
    r = subprocess.run(argv, capture_output=True, text=True)
    return (r.stdout + r.stderr).strip().splitlines()[0]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--encode", required=True, help="the tavrik-encode to measure")
    parser.add_argument("--repetitions", type=int, default=201,
                        help="runs of each one-text process (default 201)")
    parser.add_argument("--batch-repetitions", type=int, default=9,
                        help="runs of each 1000-file job (default 9)")
    parser.add_argument("--file-costs", help="bench/file_costs, for the cost of a file by stage")
    args = parser.parse_args()
    encode = os.path.abspath(args.encode)
    qrencode = shutil.which("qrencode") or sys.exit("process_bench: qrencode is not installed")
    bash = shutil.which("bash")
    python = "/usr/bin/python3"
    if subprocess.run([python, "-c", "import segno"]).returncode != 0:
        sys.exit("process_bench: segno is not installed for /usr/bin/python3 (python3-segno)")

    random.seed(13)
    work = tempfile.mkdtemp(prefix="tavrik-process-bench-")
    try:
        short = "https://example.com/?id=12345"
        printable = [chr(c) for c in range(0x20, 0x7F)]
        long = "".join(random.choice(printable) for _ in range(2953))
        ids = os.path.join(work, "ids.txt")
        with open(ids, "w") as f:
            for n in range(1, 1001):
                f.write(f"ID-{n * 7919:08d}\n")
        ours_png = os.path.join(work, "ours.png")
        peer_png = os.path.join(work, "peer.png")

        rows = []
        one = measure({"ours": [encode, "-o", ours_png, short],
                       "peer": [qrencode, "-o", peer_png, short]}, args.repetitions)
        rows.append(("one short text (29 bytes) to PNG", "`qrencode -o`", one["ours"], one["peer"], 0.9))
        big = measure({"ours": [encode, "-o", ours_png, long],
                       "peer": [qrencode, "-8", "-o", peer_png, long]}, args.repetitions)
        rows.append(("one 2953-byte text to PNG", "`qrencode -8 -o`", big["ours"], big["peer"], 1.0))

        # Each run writes into a new empty folder, and nothing is removed
        # until the end: ext4 without a journal passes over recently freed
        # inodes when it hands out a new one (recently_deleted, in a
        # profile), so removing the last run's 1000 files just before a run
        # would charge the harness's own clean-up to the job that follows.
        def folder(name, run):
            return fresh(os.path.join(work, f"{name}-{run}"))

        batch = measure({
            "ours": lambda run: [encode, "--batch", ids, "-o", folder("ours", run) + "/{n}.png"],
            "segno": lambda run: [python, "-c", SEGNO_SCRIPT, ids, folder("segno", run)],
            "loop": lambda run: [bash, "-c", QRENCODE_LOOP, "qrencode-loop", ids,
                                 folder("loop", run)],
        }, args.batch_repetitions)
        for name in ("ours", "segno", "loop"):
            count = len(os.listdir(os.path.join(work, f"{name}-{args.batch_repetitions - 1}")))
            if count != 1000:
                sys.exit(f"process_bench: {name} wrote {count} files, not 1000")
        rows.append(("1000 ids to 1000 PNGs, `--batch`", "segno, one process", batch["ours"],
                     batch["segno"], 0.03))
        rows.append(("1000 ids to 1000 PNGs, `--batch`", "`qrencode` shell loop", batch["ours"],
                     batch["loop"], 0.1))
        costs = file_costs(args.file_costs, work) if args.file_costs else None
    finally:
        shutil.rmtree(work, ignore_errors=True)

    print(f"Whole processes, CPU time (user + system) medians, interleaved runs")
    print(f"machine: {machine()}")
    print(f"peers: {version_of([qrencode, '--version'])}; segno "
          f"{subprocess.run([python, '-c', 'import segno; print(segno.__version__)'], capture_output=True, text=True).stdout.strip()}")
    print(f"runs: {args.repetitions} per one-text process, {args.batch_repetitions} per 1000-file job\n")
    print("| job | peer | tavrik-encode ms | peer ms | ratio | target |")
    print("|---|---|---:|---:|---:|---:|")
    for job, peer, ours, theirs, target in rows:
        ratio = ours / theirs
        mark = "met" if ratio <= target else "MISSED"
        print(f"| {job} | {peer} | {ours * 1000:.2f} | {theirs * 1000:.2f} | {ratio:.3f} | "
              f"<= {target} ({mark}) |")
    if costs:
        print_file_costs(costs, batch["ours"], batch["segno"])


if __name__ == "__main__":
    main()
