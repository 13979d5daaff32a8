#!/usr/bin/env python3
"""The checker of the central's files (scripts/lib/fleet/central.py) run on
one hand-made central: CASE holds the writers' accounts (*.sent), the
central's files (journal.json, as journalctl -o json prints journal-remote's
files, or hosts/, the central rsyslogd's files), any further arguments
(args) and what the checker must find (expected.json: its status, its
figures, its words on standard error).

    central_check_test.py CHECKER CASE
"""

import glob
import json
import os
import subprocess
import sys

TAG = "fleet4242x1a"  # the run's tag in every case's records


def main():
    checker, case = sys.argv[1], sys.argv[2]
    argv = [sys.executable, checker, "--tag", TAG, "--sent", *sorted(glob.glob(os.path.join(case, "*.sent")))]
    if os.path.exists(os.path.join(case, "journal.json")):
        argv += ["--journal-json", os.path.join(case, "journal.json")]
    else:
        argv += ["--rsyslog", os.path.join(case, "hosts")]
    if os.path.exists(os.path.join(case, "args")):
        with open(os.path.join(case, "args")) as f:
            argv += f.read().split()
    with open(os.path.join(case, "expected.json")) as f:
        expected = json.load(f)
    p = subprocess.run(argv, capture_output=True, text=True, timeout=60)
    got = dict(status=p.returncode, figures=json.loads(p.stdout) if p.stdout.strip() else None,
               said=p.stderr.splitlines())
    if got != expected:
        print(f"{os.path.basename(case)}: the checker found\n  {json.dumps(got, sort_keys=True)}\n"
              f"where it should have found\n  {json.dumps(expected, sort_keys=True)}")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
