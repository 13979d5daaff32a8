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


def stop(proc, sig=signal.SIGTERM, seconds=15, group=False):
    """Stops one process by its pid: sig, then SIGKILL when it has not ended
    within seconds; reaped either way, so that its pid is never reused
    under us.  With group, the process leads a group of its own (a timer or
    a shell and the commands it runs), and the group is signalled by that
    pid: while the leader is not yet reaped, the group's id is ours alone."""
    def send(s):
        with contextlib.suppress(ProcessLookupError, PermissionError):
            if group:
                os.killpg(proc.pid, s)
            else:
                proc.send_signal(s)

    def ended_unreaped():
        return os.waitid(os.P_PID, proc.pid, os.WEXITED | os.WNOHANG | os.WNOWAIT) is not None

    if proc.returncode is not None:
        return
    send(sig)
    if group:
        # The leader is waited for but left unreaped, so that the group's
        # members that outlive it are killed under an id still ours.
        wait_until(ended_unreaped, seconds, step=0.02)
        send(signal.SIGKILL)
        proc.wait()
        return
    try:
        proc.wait(seconds)
    except subprocess.TimeoutExpired:
        send(signal.SIGKILL)
        proc.wait()


class Stopped(Exception):
    """The script was sent SIGTERM, SIGHUP or SIGINT: it stops what it
    started and removes what it made, as the way out of each block does."""

    def __init__(self, signum):
        super().__init__(f"stopped by {signal.Signals(signum).name}")
        self.signum = signum


def stop_on_signals():
    """SIGTERM, SIGHUP and SIGINT each raise Stopped where the script is, so
    that every block's clean-up runs: the processes started stopped by
    their pids, the work folders removed.  A signal its caller ignores
    (nohup, a background job's SIGINT) stays ignored; once one has come,
    the others are ignored, so that the clean-up runs to its end."""
    def handler(signum, _frame):
        for s in taken:
            signal.signal(s, signal.SIG_IGN)
        raise Stopped(signum)

    taken = [s for s in (signal.SIGTERM, signal.SIGHUP, signal.SIGINT) if signal.getsignal(s) != signal.SIG_IGN]
    for s in taken:
        signal.signal(s, handler)


@contextlib.contextmanager
def signals_held():
    """A clean-up that a stopping signal must not cut short: the signal
    waits, and is taken once the block is done."""
    held = {signal.SIGTERM, signal.SIGHUP, signal.SIGINT}
    before = signal.pthread_sigmask(signal.SIG_BLOCK, held)
    try:
        yield
    finally:
        signal.pthread_sigmask(signal.SIG_SETMASK, before)


def end_as_stopped(stopped):
    """Ends the script as the signal it was stopped by would have, once its
    clean-up is done, so that its caller sees the signal."""
    signal.signal(stopped.signum, signal.SIG_DFL)
    os.kill(os.getpid(), stopped.signum)
    os._exit(128 + stopped.signum)


class Processes(contextlib.AbstractContextManager):
    """Processes started for a while: each stopped by its pid on the way out,
    the last started first, whatever ended the block."""

    def __init__(self):
        self.procs = []

    def start(self, argv, group=False, **popen):
        """group: the process leads a group of its own, stopped whole."""
        proc = subprocess.Popen(argv, process_group=0 if group else None, **popen)
        self.procs.append((proc, group))
        return proc

    def stop_all(self):
        # A signal that stops the script midway stops the rest all the same.
        interrupted = None
        while self.procs:
            proc, group = self.procs.pop()
            try:
                stop(proc, group=group)
            except BaseException as e:
                interrupted = interrupted or e
                stop(proc, group=group)
        if interrupted:
            raise interrupted

    def __exit__(self, *exc):
        self.stop_all()
        return False


def run_group(argv, check=False, **popen):
    """subprocess.run with the command leading a process group of its own,
    the group stopped whole however the block ends: what the command starts
    (a timer's command, a shell's) is stopped with it."""
    if popen.pop("capture_output", False):
        popen.update(stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    with Processes() as procs:
        proc = procs.start(argv, group=True, **popen)
        out, err = proc.communicate()
    if check and proc.returncode:
        raise subprocess.CalledProcessError(proc.returncode, argv, out, err)
    return subprocess.CompletedProcess(argv, proc.returncode, out, err)
