"""What the scripts that measure and test the tools share: the tree and its
build, the floor program, the CPUs they pin to, and the processes they
start, each stopped by its own pid however the script ends.

A script imports this after putting scripts/lib on its path:

    sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "lib"))
"""

import contextlib
import os
import signal
import subprocess
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
DEFAULT_BUILD = os.path.join(ROOT, "build", "linux")
TOOLS = ("PostRecord", "AddOrigin", "Sampler")


class Missing(Exception):
    """What this machine lacks for the script to run: said, not failed on."""


def tool(build, name):
    return os.path.join(build, "bin", name)


def bench_program(build, name):
    """One of the benchmark's own programs (tests/bench): noop, the floor;
    noop-cxx, noop-libsystemd; lap, the timer; sink, a log socket's reader."""
    return os.path.join(build, "tests", "bench", name)


def build_if_missing(build, programs=(), targets=()):
    """Configures build (the linux preset) when it never was, and builds
    targets when any of programs is missing: a tree as it is gets measured
    as it is, and a fresh one needs no step of its own first."""
    if all(os.access(p, os.X_OK) or os.path.isfile(p) for p in programs):
        return
    quiet = dict(stdout=subprocess.DEVNULL, check=True)
    if not os.path.isfile(os.path.join(build, "build.ninja")):
        subprocess.run(["cmake", "--preset", "linux", "-S", ROOT, "-B", build], **quiet)
    subprocess.run(["cmake", "--build", build, "--target", *targets], **quiet)


def cpu_count():
    """The CPUs this process may run on, as nproc counts them."""
    return len(os.sched_getaffinity(0))


def last_cpu():
    """The CPU the timed commands run on unless told: the last one, the one a
    scheduler fills last."""
    return cpu_count() - 1


def neighbour_cpu(cpu):
    """Another CPU than cpu, for a helper that must not take the timed one's
    time."""
    return 1 if cpu == 0 else cpu - 1


def wait_until(predicate, seconds, step=0.05, sleep=time.sleep):
    """True as soon as predicate is; False when seconds went by first."""
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        if predicate():
            return True
        sleep(step)
    return bool(predicate())


def stop(proc, sig=signal.SIGTERM, seconds=15):
    """Stops one process by its pid: sig, then SIGKILL when it has not ended
    within seconds; reaped either way, so that its pid is never reused
    under us."""
    if proc.poll() is None:
        with contextlib.suppress(ProcessLookupError):
            proc.send_signal(sig)
        try:
            proc.wait(seconds)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()


class Processes(contextlib.AbstractContextManager):
    """Processes started for a while: each stopped by its pid on the way out,
    the last started first, whatever ended the block."""

    def __init__(self):
        self.procs = []

    def start(self, argv, **popen):
        proc = subprocess.Popen(argv, **popen)
        self.procs.append(proc)
        return proc

    def stop_all(self):
        for proc in reversed(self.procs):
            stop(proc)

    def __exit__(self, *exc):
        self.stop_all()
        return False
