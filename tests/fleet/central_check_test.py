#!/usr/bin/env python3
"""The checker of the central's files (scripts/lib/fleet/central.py) run on
one hand-made central: CASE holds the writers' accounts (*.sent), the
central's files (journal.json, as journalctl -o json prints journal-remote's
files; journal/, journal-remote's files as journal export text, NAME.export
made into the file NAME by systemd-journal-remote and read as the fleet
reads them, with --journal; or hosts/, the central rsyslogd's files), any
further arguments (args) and what the checker must find (expected.json: its
status, its figures, its words on standard error).

    central_check_test.py CHECKER CASE

Ends with 77, saying why, where journal files cannot be made here.
"""

import glob
import json
import os
import shutil
import subprocess
import sys
import tempfile

TAG = "fleet4242x1a"  # the run's tag in every case's records
SKIP = 77
JOURNAL_REMOTE = "/lib/systemd/systemd-journal-remote"


def make_journal_files(exports, folder):
    """Each NAME.export of exports made into folder/NAME, a journal file as
    journal-remote writes it (a name it set aside, NAME.journal~, given after
    writing, as journal-remote only writes a name ending .journal).  Why not,
    when this machine cannot."""
    if not os.access(JOURNAL_REMOTE, os.X_OK) or not shutil.which("journalctl"):
        return f"{JOURNAL_REMOTE} or journalctl is missing (Debian package systemd-journal-remote)"
    for export in sorted(glob.glob(os.path.join(exports, "*.export"))):
        name = os.path.basename(export)[:-len(".export")]
        written = os.path.join(folder, name.rstrip("~"))
        p = subprocess.run([JOURNAL_REMOTE, f"--output={written}", export], capture_output=True, text=True,
                           timeout=60)
        if p.returncode or not os.path.isfile(written):
            return f"systemd-journal-remote could not write {name}: {p.stderr.strip()}"
        os.rename(written, os.path.join(folder, name))
    return None


def main():
    checker, case = sys.argv[1], sys.argv[2]
    with tempfile.TemporaryDirectory() as work:
        return check(checker, case, work)


def check(checker, case, work):
    argv = [sys.executable, checker, "--tag", TAG, "--sent", *sorted(glob.glob(os.path.join(case, "*.sent")))]
    if os.path.exists(os.path.join(case, "journal.json")):
        argv += ["--journal-json", os.path.join(case, "journal.json")]
    elif os.path.isdir(os.path.join(case, "journal")):
        why = make_journal_files(os.path.join(case, "journal"), work)
        if why:
            print(f"skipped: {why}")
            return SKIP
        argv += ["--journal", work]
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
