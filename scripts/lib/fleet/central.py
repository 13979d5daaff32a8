#!/usr/bin/env python3
"""The checker of a fleet run's central: what arrived there against what the
writers were told was written, and what must never be there.

It reads the central's files as an operator would (journal-remote's files
one at a time, rsyslog's file of each host) into (text, record id) pairs,
and the writers' accounts: a line "KEY STATUS" for each try of a record,
the key "mNN rNNNNNN tK" (machine, record, try), the text the central holds
"TAG KEY".  Kept apart from the runs, so that it can be shown hand-made
central files (tests/fleet/central/) and be seen to count each fault:

    central.py --tag TAG --sent FILE... (--journal DIR | --journal-json FILE | --rsyslog DIR)
               [--stranger-tag TAG] [--lost-allowed N]

prints the figures as one JSON object, each fault found on standard error,
and ends with status 1 when it found any.  --lost-allowed is 0 unless
given: one record lost is a fault; the rsyslog path, whose losses are
measured rather than failed on, says how many it takes.
"""

import argparse
import contextlib
import json
import os
import re
import subprocess
import sys

RECORD_ID = re.compile(r'record-id="([0-9a-f]{32})"')


def read_account(path):
    """A writer's account: each try's key and the status PostRecord ended
    with.  A key tried again keeps its last status."""
    sent = {}
    with open(path) as f:
        for line in f:
            key, _, status = line.rstrip("\n").rpartition(" ")
            if key:
                sent[key] = int(status)
    return sent


def journal_json_arrivals(lines):
    """journalctl -o json's lines: each entry's MESSAGE and
    VANTOR_RECORD_ID (None without one).  A line that is not JSON (cut by
    a full disk) or a MESSAGE that is not text is no record."""
    out = []
    for line in lines:
        with contextlib.suppress(ValueError):
            entry = json.loads(line)
            message = entry.get("MESSAGE")
            if isinstance(message, str):
                out.append((message, entry.get("VANTOR_RECORD_ID")))
    return out


def journal_arrivals(folder):
    """journal-remote's files, each by itself: after journal-remote met a
    full disk, a file can hold an upload sent again with older timestamps
    ("Entry timestamp out of synchronization"), and journalctl -D,
    interleaving the files by time, then passes over records that are
    there.  name.journal~ is a file journal-remote found dirty at its start
    (killed outright) and set aside, its records kept."""
    lines = []
    for name in sorted(os.listdir(folder)):
        if name.endswith((".journal", ".journal~")):
            p = subprocess.run(["journalctl", "--file", os.path.join(folder, name), "-o", "json", "--no-pager",
                                "--output-fields=MESSAGE,VANTOR_RECORD_ID"], capture_output=True, timeout=120)
            lines += p.stdout.splitlines()
    return journal_json_arrivals(lines)


def rsyslog_arrivals(folder):
    """The central rsyslogd's file of each host, a record a line, its record
    identifier in its structured data."""
    out = []
    for name in sorted(os.listdir(folder)) if os.path.isdir(folder) else []:
        with open(os.path.join(folder, name), errors="replace") as f:
            for line in f:
                m = RECORD_ID.search(line)
                out.append((line.rstrip("\n"), m.group(1) if m else None))
    return out


def account(tag, sent, arrivals, stranger_tag):
    """The figures of one run: sent (tries reported written), arrived, lost,
    doubled, doubled recognised by the first copy's record identifier,
    strangers' records let in, records without an identifier, tries
    retried, tries reported failed that arrived all the same, and the first
    keys lost."""
    pattern = re.compile(re.escape(tag) + r" (m\d+ r\d+ t\d+)$")
    seen = {}
    strangers = 0
    for text, rid in arrivals:
        if stranger_tag in text:
            strangers += 1
            continue
        m = pattern.search(text)
        if m:
            seen.setdefault(m.group(1), []).append(rid)
    written = [k for k, s in sent.items() if s == 0]
    lost = [k for k in written if k not in seen]
    doubled = recognised = 0
    for ids in seen.values():
        for extra in ids[1:]:
            doubled += 1
            if extra and extra == ids[0]:
                recognised += 1
    no_id = sum(1 for ids in seen.values() for i in ids if not i)
    refused_arrived = sum(1 for k, s in sent.items() if s != 0 and k in seen)
    return dict(sent=len(written), arrived=sum(1 for k in written if k in seen), lost=len(lost),
                doubled=doubled, recognised=recognised, strangers=strangers, no_id=no_id,
                retried=sum(1 for s in sent.values() if s != 0),
                refused_arrived=refused_arrived, lost_keys=lost[:5])


def lost_fault(figures, allowed):
    """More records lost than allowed (None: losses are measured, not
    failed on)."""
    if allowed is not None and figures["lost"] > allowed:
        return [f"{figures['lost']} lost, {allowed} allowed"]
    return []


def arrival_faults(figures):
    """What must never be at the central: a try reported failed that
    arrived (a duplicate in waiting: its next try is the same record under
    another identifier, which no reading can tell), a stranger's record, a
    duplicate not known by its identifier."""
    r, found = figures, []
    if r["refused_arrived"]:
        found.append(f"{r['refused_arrived']} records reported failed arrived "
                     "(their next try a duplicate without the same identifier)")
    if r["strangers"]:
        found.append(f"{r['strangers']} strangers' records let in")
    if r["doubled"] != r["recognised"] or r["no_id"]:
        found.append(f"{r['doubled'] - r['recognised']} duplicates and {r['no_id']} records without their identifier")
    return found


def main(argv=None):
    ap = argparse.ArgumentParser(prog="central.py", description="Checks a fleet run's central files.")
    ap.add_argument("--tag", required=True, help="the run's tag, before each record's key")
    ap.add_argument("--stranger-tag", help="the strangers' tag (default: TAG-stranger)")
    ap.add_argument("--sent", nargs="+", required=True, help="the writers' accounts")
    central = ap.add_mutually_exclusive_group(required=True)
    central.add_argument("--journal", help="journal-remote's folder")
    central.add_argument("--journal-json", help="journalctl -o json's output of the central's files")
    central.add_argument("--rsyslog", help="the central rsyslogd's folder of host files")
    ap.add_argument("--lost-allowed", type=int, default=0, metavar="N",
                    help="records that may be lost before it is a fault (default: 0)")
    args = ap.parse_args(argv)
    sent = {}
    for path in args.sent:
        sent.update(read_account(path))
    if args.journal:
        arrivals = journal_arrivals(args.journal)
    elif args.journal_json:
        with open(args.journal_json, "rb") as f:
            arrivals = journal_json_arrivals(f.read().splitlines())
    else:
        arrivals = rsyslog_arrivals(args.rsyslog)
    figures = account(args.tag, sent, arrivals, args.stranger_tag or args.tag + "-stranger")
    print(json.dumps(figures, sort_keys=True))
    found = lost_fault(figures, args.lost_allowed) + arrival_faults(figures)
    for f in found:
        print(f"central: {f}", file=sys.stderr)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
