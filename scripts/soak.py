"""Link faults under load: the camera simulator makes a random fault (seeded, printed) in about
one data block or command echo in every few, while `dorvelt get` fetches pictures again and
again. Every picture must arrive byte-identical to a fault-free fetch or fail with a message;
no partial file may remain, and after every failure the camera must be back at 9600 baud.

usage: soak.py BUILD_DIR [PICTURES] [SEED] [EVERY]
"""
import os
import random
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

PICTURES_PER_CAMERA = 8


def start_camera(camsim, folder, extra):
    link = os.path.join(folder, "camera")
    log = os.path.join(folder, "camera.log")
    for path in (link, log):
        if os.path.lexists(path):
            os.remove(path)
    process = subprocess.Popen(
        [camsim, "--no-pace", "--pictures", str(PICTURES_PER_CAMERA), "--form", "mixed",
         "--link", link, "--log", log] + extra,
        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    for _ in range(500):
        if os.path.exists(link):
            return process, link, log
        time.sleep(0.01)
    process.kill()
    raise RuntimeError("the simulator did not start")


def stop_camera(process):
    process.send_signal(signal.SIGTERM)
    try:
        process.wait(timeout=10)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()


def fetch(dorvelt, port, out):
    shutil.rmtree(out, ignore_errors=True)
    run = subprocess.run([dorvelt, "get", "--port", port, "--out", out],
                         capture_output=True, text=True, timeout=600)
    saved = {}
    named = set()
    for number, path in re.findall(r"^picture (\d+) -> (\S+)$", run.stdout, re.M):
        with open(path, "rb") as f:
            saved[int(number)] = f.read()
        named.add(os.path.basename(path))
    present = set(os.listdir(out)) if os.path.isdir(out) else set()
    return run, saved, present - named


def keep_evidence(folder, run_seed, run):
    """Keeps the camera's log and the program's output of a bad run for a look afterwards."""
    kept = os.path.join("build", "soak-evidence", str(run_seed))
    os.makedirs(kept, exist_ok=True)
    shutil.copy(os.path.join(folder, "camera.log"), kept)
    with open(os.path.join(kept, "dorvelt.out"), "w") as f:
        f.write(run.stdout + run.stderr)
    print(f"soak: evidence kept in {kept}", flush=True)


def last_speed(log):
    speeds = re.findall(r"speed (\d+)", open(log).read())
    return int(speeds[-1]) if speeds else 9600


def main():
    build = sys.argv[1]
    wanted = int(sys.argv[2]) if len(sys.argv) > 2 else 500
    seed = int(sys.argv[3]) if len(sys.argv) > 3 else random.randrange(1 << 30)
    every = int(sys.argv[4]) if len(sys.argv) > 4 else 40
    dorvelt = os.path.join(build, "tools/dorvelt/dorvelt")
    camsim = os.path.join(build, "tools/camsim/dorvelt-camsim")
    # Shorter pauses and time-outs, still long enough for a busy machine.
    os.environ.setdefault("DORVELT_TIME_SCALE", "0.25")
    print(f"soak: seed {seed}, a fault in about one of {every} blocks or echoes", flush=True)

    folder = tempfile.mkdtemp(prefix="dorvelt-soak.")
    try:
        camera, port, _ = start_camera(camsim, folder, [])
        run, reference, _ = fetch(dorvelt, port, os.path.join(folder, "reference"))
        stop_camera(camera)
        if run.returncode != 0 or len(reference) != PICTURES_PER_CAMERA:
            print("soak: the fault-free fetch failed:", run.stderr, file=sys.stderr)
            return 1

        counts = {"arrived": 0, "failed": 0, "corrupted": 0, "runs": 0, "failed to connect": 0,
                  "partial files left": 0, "left at a fast speed": 0, "no message": 0}
        messages = {}
        attempted = 0
        while attempted < wanted:
            if counts["runs"] % 20 == 0:
                print(f"soak: {attempted} pictures so far", flush=True)
            run_seed = seed + counts["runs"]
            counts["runs"] += 1
            camera, port, log = start_camera(
                camsim, folder, ["--fault", f"random={run_seed}", "--fault", f"random-every={every}"])
            try:
                run, saved, leftovers = fetch(dorvelt, port, os.path.join(folder, "out"))
            finally:
                stop_camera(camera)
            for number, data in saved.items():
                attempted += 1
                if data == reference[number]:
                    counts["arrived"] += 1
                else:
                    counts["corrupted"] += 1
                    print(f"soak: picture {number} corrupted (run seed {run_seed})", flush=True)
                    keep_evidence(folder, run_seed, run)
            if leftovers:
                counts["partial files left"] += 1
                print(f"soak: left behind {sorted(leftovers)} (run seed {run_seed})", flush=True)
                keep_evidence(folder, run_seed, run)
            if run.returncode != 0:
                message = run.stderr.strip().splitlines()[-1] if run.stderr.strip() else ""
                if not message.startswith("dorvelt: "):
                    counts["no message"] += 1
                messages[message] = messages.get(message, 0) + 1
                if "picture 1 (" in run.stderr or saved:
                    attempted += 1
                    counts["failed"] += 1
                else:
                    counts["failed to connect"] += 1
                if last_speed(log) != 9600:
                    counts["left at a fast speed"] += 1
                    print(f"soak: camera left at {last_speed(log)} baud (run seed {run_seed})",
                          flush=True)
                    keep_evidence(folder, run_seed, run)
        print("soak: " + ", ".join(f"{v} {k}" for k, v in counts.items()))
        for message, n in sorted(messages.items(), key=lambda m: -m[1]):
            print(f"soak: {n:4d} x {message}")
        bad = counts["corrupted"] + counts["partial files left"] + counts["no message"] + \
            counts["left at a fast speed"]
        return 1 if bad else 0
    finally:
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
