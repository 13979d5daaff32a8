"""The writers of a fleet run: PostRecord started for one record after
another, without pause, one process a machine."""

import os
import subprocess
import time

from fleet.central import read_account
from fleet.daemons import pause


WRITER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "writer.sh")


class Writers:
    """One process a machine, writing its records one after another
    without pause; each try's text is "TAG mNN rNNNNNN tK" and its status
    goes to the run's account."""

    def __init__(self, run, post_record, machines, seconds, env_of):
        self.run, self.post_record = run, post_record
        self.seconds, self.env_of, self.machines = seconds, env_of, machines
        self.sent = {}       # key -> status of its try
        self.written = 0
        self.procs = []

    def start(self):
        for m in range(1, self.machines + 1):
            out = open(self.run.sub(f"writer-{m:02d}.sent"), "w")
            self.procs.append((out, subprocess.Popen(
                ["bash", WRITER, self.post_record, self.run.tag, str(m), str(int(self.seconds))],
                env=self.env_of(m), stdout=out, stdin=subprocess.DEVNULL)))
            self.run.helpers.append(self.procs[-1][1])

    def join(self):
        end = time.monotonic() + self.seconds + 120
        for out, p in self.procs:
            while p.poll() is None:
                if time.monotonic() > end:
                    raise RuntimeError("a writer did not end")
                pause(0.1)
            out.close()
            self.sent.update(read_account(out.name))
        self.written = sum(1 for s in self.sent.values() if s == 0)


