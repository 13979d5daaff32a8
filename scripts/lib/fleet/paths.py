"""The two shipped paths of a site's log, as a fleet run sets them up from
the files packaging/ ships: the journal path (recommended) and the rsyslog
path, each with its machines, its central and its strangers."""

import contextlib
import os
import random
import re
import shutil
import socket
import ssl
import subprocess
import time
import warnings

from common import ROOT
from fleet.central import journal_arrivals, rsyslog_arrivals
from fleet.daemons import Daemon, Skip, free_port, listening, need, parse_size
from fleet.pki import SITE_DOMAIN, STRANGERS

JOURNALD = "/lib/systemd/systemd-journald"
UPLOAD = "/lib/systemd/systemd-journal-upload"
REMOTE = "/lib/systemd/systemd-journal-remote"
RSYSLOGD = "/usr/sbin/rsyslogd"


# --- Strangers at the door ---------------------------------------------------

def export_entries(tag, kind, count):
    """Records in journal export format, as an uploader sends them."""
    boot = "%032x" % random.randrange(1 << 128)
    out = []
    for i in range(count):
        now = int(time.time() * 1e6)
        out.append(f"__REALTIME_TIMESTAMP={now}\n__MONOTONIC_TIMESTAMP={i + 1}\n_BOOT_ID={boot}\n"
                   f"_HOSTNAME=machine-01\nSYSLOG_IDENTIFIER=Fleet\nMESSAGE={tag} {kind} {i}\n\n")
    return "".join(out).encode()


def http_post(port, body, context, path="/upload"):
    """POSTs body as a journal upload; True when the central said 2xx.
    A door that is shut (the central's stunnel killed a moment ago and not
    yet up again) lets nobody in: that is a stranger refused too."""
    try:
        raw = socket.create_connection(("127.0.0.1", port), timeout=10)
    except OSError:
        return False
    with raw:
        try:
            conn = context.wrap_socket(raw, server_hostname="127.0.0.1") if context else raw
            conn.sendall(b"POST " + path.encode() + b" HTTP/1.1\r\nHost: central\r\n"
                         b"Content-Type: application/vnd.fdo.journal\r\n"
                         b"Content-Length: " + str(len(body)).encode() + b"\r\n\r\n" + body)
            answer = conn.recv(200)
        except (OSError, ssl.SSLError):
            return False
        return answer.startswith(b"HTTP/1.1 2") or answer.startswith(b"HTTP/1.0 2")


# --- The journal path ---------------------------------------------------------


def machine_id():
    with open("/etc/machine-id") as f:
        return f.read().strip()


class JournalPath:
    """journald -> systemd-journal-upload -> stunnel4 -> systemd-journal-remote."""

    name = "journal"
    check_name = "vantor-upload-check each second, entries removed unsent"
    fill = "2M"
    daemons_at = {"journald": "machine", "upload": "machine", "stunnel": "central", "remote": "central"}

    @staticmethod
    def check():
        for path, package in ((JOURNALD, "systemd"), (UPLOAD, "systemd-journal-remote"),
                              (REMOTE, "systemd-journal-remote"), ("stunnel4", "stunnel4"),
                              ("journalctl", "systemd"), ("certtool", "gnutls-bin")):
            need(path, package)
        if os.geteuid() != 0:
            raise Skip("journald namespaces of the run's own need root")
        if not os.path.exists("/etc/machine-id"):
            raise Skip("the machine has no /etc/machine-id, which systemd-journald needs")

    def __init__(self, run, pki, machines, fill, fault):
        self.run = run
        self.port, self.http_port = free_port(), free_port()
        central = pki.cert(run.sub("central", "tls"), f"logs.{SITE_DOMAIN}", ip="127.0.0.1")
        self.out = run.sub("central", "remote") + "/"
        os.makedirs(self.out)
        if fault == "central-disk-full":
            # The central's disk fills while the machines write; the
            # operator makes room a little after (free_central()).
            run.mount_small(self.out, "2M")
        conf = self.packaged("stunnel-central.conf", {
            "/etc/vantor-tls/": central + "/",
            "accept = 19532": f"accept = 127.0.0.1:{self.port}",
            "connect = 127.0.0.1:19531": f"connect = 127.0.0.1:{self.http_port}",
            "pid = /run/stunnel-vantor.pid": "pid =",
            "setuid = stunnel4": "", "setgid = stunnel4": "",
            "checkHost = .example.org": f"checkHost = .{SITE_DOMAIN}",
        })
        with open(run.sub("central", "stunnel.conf"), "w") as f:
            f.write(conf)
        # journal-remote's socket held as systemd-journal-remote.socket
        # holds it (systemd-journal-remote-vantor.socket.conf).
        listener = socket.socket()
        listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        listener.bind(("127.0.0.1", self.http_port))
        listener.listen(128)
        run.undo.append(listener.close)
        env = {k: v for k, v in os.environ.items() if not k.startswith("LISTEN_")}
        self.remote = Daemon(run, "central-remote",
                             [REMOTE, "--listen-http=-3", f"--output={self.out}", "--split-mode=host"],
                             pass_fds=(listener.fileno(),), env=env)
        self.stunnel = Daemon(run, "central-stunnel", ["stunnel4", run.sub("central", "stunnel.conf")],
                              ready=lambda: listening(self.port))
        self.machines = []
        mid = machine_id()
        for m in range(1, machines + 1):
            ns = f"vantorfleet-{os.getpid()}-{random.randrange(1 << 24):x}-{m}"
            tls = pki.cert(run.sub(f"machine-{m:02d}", "tls"), f"machine-{m:02d}.{SITE_DOMAIN}")
            # A small journal folder: its limits scaled to its size.
            # fill: the file system fills first; fill-max-use: SystemMaxUse
            # is reached first, on a file system four times as large.
            max_use = fill if fault == "fill" or not fill else "%dK" % (parse_size(fill) // 2048)
            small = {"SystemMaxUse=4G": f"SystemMaxUse={max_use}", "SystemKeepFree=1G": "SystemKeepFree=64K"}
            with open(f"/etc/systemd/journald@{ns}.conf", "w") as f:
                f.write(self.packaged("journald-vantor.conf", small if fill else {}) +
                        "RateLimitIntervalSec=0\nForwardToSyslog=no\nForwardToWall=no\n")
            run.undo.append(lambda ns=ns: os.unlink(f"/etc/systemd/journald@{ns}.conf"))
            jdir = f"/var/log/journal/{mid}.{ns}"
            rundir = f"/run/systemd/journal.{ns}"
            run.undo.append(lambda d=jdir: shutil.rmtree(d, ignore_errors=True))
            run.undo.append(lambda d=rundir: shutil.rmtree(d, ignore_errors=True))
            if fill:
                size = fill if fault == "fill" else "%dK" % (4 * parse_size(fill) // 1024)
                run.mount_small(jdir, size)
            os.makedirs(rundir, mode=0o755, exist_ok=True)
            # The socket outlives each journald, as systemd-journald.socket
            # does: what waits in it is read by the next one.
            sock = socket.socket(socket.AF_UNIX, socket.SOCK_DGRAM)
            sock.bind(f"{rundir}/socket")
            sock.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 8 << 20)
            run.undo.append(sock.close)
            # journald's own words to its log here, not to the machine's kernel log.
            env = {k: v for k, v in os.environ.items() if not k.startswith("LISTEN_")}
            env.update(SYSTEMD_LOG_TARGET="console", SYSTEMD_LOG_LEVEL="info")
            journald = Daemon(run, f"machine-{m:02d}-journald", [JOURNALD, ns], pass_fds=(sock.fileno(),),
                              env=env, ready=lambda d=rundir: os.path.exists(f"{d}/stdout"))
            upload = Daemon(run, f"machine-{m:02d}-upload",
                            [UPLOAD, "-u", f"https://127.0.0.1:{self.port}", f"--key={tls}/key.pem",
                             f"--cert={tls}/cert.pem", f"--trust={tls}/ca.pem", "-D", jdir,
                             f"--save-state={run.sub(f'machine-{m:02d}', 'upload.state')}"],
                            may_end=True)
            self.machines.append(dict(socket=f"{rundir}/socket", journald=journald, upload=upload,
                                      jdir=jdir, sock=sock))
        self.pki = pki

    @staticmethod
    def packaged(name, replace):
        return packaged_file("journal-remote", name, replace)

    def free_central(self):
        subprocess.run(["mount", "-o", "remount,size=256M", self.out], check=True)

    def start(self):
        self.remote.start()
        self.stunnel.start()
        for m in self.machines:
            m["journald"].start()
            m["upload"].start()

    def daemons(self, kind):
        if kind == "stunnel":
            return [self.stunnel]
        if kind == "remote":
            return [self.remote]
        return [m[kind] for m in self.machines]

    def central(self):
        return [self.stunnel, self.remote]

    def env(self, m):
        return dict(os.environ, VANTORLIB_DESTINATION="journal:" + self.machines[m - 1]["socket"])

    def strangers(self, tag, count):
        """Every kind of stranger tries once; returns how many it tried to send."""
        tried = 0
        for kind, fields in STRANGERS:
            body = export_entries(tag, kind, count)
            tried += count
            if kind == "plain":
                http_post(self.port, body, None)
                continue
            context = ssl.create_default_context(cafile=f"{self.pki.folder}/site-ca.pem")
            context.check_hostname = False
            if fields is None:
                http_post(self.port, body, context)
                continue
            folder = self.pki.cert(self.run.sub("strangers", kind), **fields)
            if kind == "tls-1.1":
                context.load_cert_chain(f"{folder}/cert.pem", f"{folder}/key.pem")
                with warnings.catch_warnings():  # deprecated: that is the point
                    warnings.simplefilter("ignore", DeprecationWarning)
                    context.minimum_version = ssl.TLSVersion.TLSv1
                    context.maximum_version = ssl.TLSVersion.TLSv1_1
                context.set_ciphers("DEFAULT:@SECLEVEL=0")
                http_post(self.port, body, context)
                continue
            with open(f"{folder}/export", "wb") as f:
                f.write(body)
            # The uploader itself, as a stranger's machine would run it.
            with contextlib.suppress(subprocess.TimeoutExpired):  # got nowhere: not let in
                subprocess.run([UPLOAD, "-u", f"https://127.0.0.1:{self.port}", f"--key={folder}/key.pem",
                                f"--cert={folder}/cert.pem", f"--trust={folder}/ca.pem", f"{folder}/export"],
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=30)
        return tried

    def arrivals(self):
        return journal_arrivals(self.out)

    def at_home(self, tag, keys):
        found = 0
        for key in keys:
            m = self.machines[int(key[1:3]) - 1]
            p = subprocess.run(["journalctl", "-D", m["jdir"], "-o", "cat", "--no-pager",
                                f"MESSAGE={tag} {key}"], capture_output=True, text=True, timeout=60)
            found += bool(p.stdout.strip())
        return found

    def operator_sees(self):
        """What tells an operator that a journal folder filled: the shipped
        check; journal entries it says were removed unsent."""
        said = 0
        for i, m in enumerate(self.machines):
            p = subprocess.run([os.path.join(ROOT, "packaging", "journal-remote", "vantor-upload-check"),
                                self.run.sub(f"machine-{i + 1:02d}", "upload.state"), m["jdir"],
                                self.run.sub(f"machine-{i + 1:02d}", "upload-check.memory")],
                               capture_output=True, text=True, timeout=60)
            n = re.search(r"(\d+) journal entries removed", p.stdout)
            said += int(n.group(1)) if n else 0
        return said

    def operator_words(self):
        words = 0
        for m in self.machines:
            with open(m["journald"].log.name, errors="replace") as f:
                words += len(re.findall(r"Failed to .*journal.*|No space left", f.read()))
        return words, f"journald's log: {words} lines of no space"


# --- The rsyslog path ----------------------------------------------------------


class RsyslogPath:
    """rsyslogd -> RELP over TLS, disk queue -> central rsyslogd."""

    name = "rsyslog"
    check_name = "rsyslogd's log each second"
    fill = "256K"

    @staticmethod
    def check():
        need(RSYSLOGD, "rsyslog")
        found = [d for d in ("/usr/lib/x86_64-linux-gnu/rsyslog", "/usr/lib/rsyslog")
                 if os.path.exists(f"{d}/imuxsock.so")]
        for module in ("imrelp", "omrelp"):
            if not any(os.path.exists(f"{d}/{module}.so") for d in found):
                raise Skip(f"rsyslog has no {module} (Debian package rsyslog-relp)")

    def __init__(self, run, pki, machines, fill, fault):
        self.run, self.pki = run, pki
        self.port = free_port()
        c = run.sub("central", "x")[:-2]
        pki.cert(f"{c}/tls", f"logs.{SITE_DOMAIN}", ip="127.0.0.1")
        self.hosts = f"{c}/hosts"
        conf = self.global_part(c, "central") + packaged_rsyslog("vantor-central.conf", {
            "/etc/rsyslog-tls/": f"{c}/tls/",
            "/var/log/vantor-hosts/": f"{self.hosts}/",
            'input(type="imrelp" port="2514"': f'input(type="imrelp" address="127.0.0.1" port="{self.port}"',
            '"*.example.org"': f'"*.{SITE_DOMAIN}"',
        })
        self.central_d = self.daemon("central", c, conf, ready=lambda: listening(self.port))
        self.machines = []
        for m in range(1, machines + 1):
            f = run.sub(f"machine-{m:02d}", "x")[:-2]
            pki.cert(f"{f}/tls", f"machine-{m:02d}.{SITE_DOMAIN}")
            if fill:
                run.mount_small(f"{f}/spool", fill)
            conf = self.global_part(f, f"machine-{m:02d}") + self.local_input(f) + self.sender(f)
            self.machines.append(dict(folder=f, rsyslogd=self.daemon(
                f"machine-{m:02d}", f, conf, ready=lambda f=f: os.path.exists(f"{f}/log"))))
        # The strangers: one rsyslogd, an action for each kind, each
        # forwarding every record that reaches its socket.
        f = run.sub("stranger", "x")[:-2]
        conf = self.global_part(f, "machine-01") + self.local_input(f) + 'module(load="omrelp")\n'
        for kind, fields in STRANGERS:
            tls = f"{f}/{kind}"
            if fields:
                pki.cert(tls, **fields)
            queue = ('queue.type="LinkedList" action.resumeRetryCount="-1" action.resumeInterval="1" '
                     'template="vantor-forward"')
            if kind == "plain":
                conf += (f'action(type="omfwd" target="127.0.0.1" port="{self.port}" protocol="tcp" '
                         f'TCP_Framing="octet-counted" {queue})\n'
                         f'action(type="omrelp" target="127.0.0.1" port="{self.port}" {queue})\n')
            elif fields is None:
                pki.cert(tls, f"stranger.{SITE_DOMAIN}")
                conf += (f'action(type="omrelp" target="127.0.0.1" port="{self.port}" tls="on" '
                         f'tls.caCert="{tls}/ca.pem" tls.authMode="certvalid" {queue})\n')
            else:
                old = ' tls.prioritystring="NORMAL:-VERS-ALL:+VERS-TLS1.1"' if kind == "tls-1.1" else ""
                conf += (f'action(type="omrelp" target="127.0.0.1" port="{self.port}" tls="on" '
                         f'tls.caCert="{tls}/ca.pem" tls.myCert="{tls}/cert.pem" tls.myPrivKey="{tls}/key.pem" '
                         f'tls.authMode="certvalid"{old} {queue})\n')
        conf = conf.replace('template="vantor-forward"', 'template="RSYSLOG_SyslogProtocol23Format"')
        self.stranger_folder = f
        self.stranger_d = self.daemon("stranger", f, conf, ready=lambda: os.path.exists(f"{f}/log"))

    def daemon(self, name, folder, conf, ready):
        os.makedirs(f"{folder}/spool", exist_ok=True)
        with open(f"{folder}/rsyslog.conf", "w") as fh:
            fh.write(conf)
        # Each configuration is checked once, so that a mistake in it is
        # told as that rather than as records that never came.
        p = subprocess.run([RSYSLOGD, "-N1", "-f", f"{folder}/rsyslog.conf"], capture_output=True, timeout=30)
        if p.returncode:
            raise RuntimeError(f"rsyslogd refuses {folder}/rsyslog.conf: {p.stderr.decode()[-400:]}")
        return Daemon(self.run, name + "-rsyslogd",
                      # No pid file, as Debian's rsyslog.service starts it: one
                      # left by a rsyslogd killed outright may name a live
                      # process by then, and rsyslogd would not start.
                      [RSYSLOGD, "-n", "-iNONE", "-f", f"{folder}/rsyslog.conf"],
                      ready=ready)

    @staticmethod
    def global_part(folder, host):
        return (f'global(workDirectory="{folder}/spool" localHostname="{host}" maxMessageSize="64k"\n'
                f'       parser.escapeControlCharactersOnReceive="on")\n')

    @staticmethod
    def local_input(folder):
        return ('module(load="imuxsock" SysSock.Use="off")\n'
                f'input(type="imuxsock" Socket="{folder}/log" UseSpecialParser="off" RateLimit.Interval="0")\n')

    def sender(self, folder):
        return packaged_rsyslog("vantor-sender.conf", {
            "/etc/rsyslog-tls/": f"{folder}/tls/",
            'target="logs.example.org" port="2514"': f'target="127.0.0.1" port="{self.port}"',
            '"logs.example.org"]': f'"logs.{SITE_DOMAIN}"]',
        })

    def start(self):
        self.central_d.start()
        for m in self.machines:
            m["rsyslogd"].start()
        self.stranger_d.start()

    def daemons(self, kind):
        if kind == "central":
            return [self.central_d]
        return [m["rsyslogd"] for m in self.machines]

    def central(self):
        return [self.central_d]

    def env(self, m):
        return dict(os.environ, VANTORLIB_DESTINATION="syslog:" + self.machines[m - 1]["folder"] + "/log",
                    VANTORLIB_SYSLOG_FORMAT="rfc5424")

    def strangers(self, tag, count):
        env = dict(os.environ, VANTORLIB_DESTINATION=f"syslog:{self.stranger_folder}/log",
                   VANTORLIB_SYSLOG_FORMAT="rfc5424")
        for i in range(count):
            subprocess.run([self.run.args.post_record, "Fleet", "1", "I", f"{tag} {i}"], env=env, timeout=30)
        # Every action of the stranger's rsyslogd had them to send.
        return count * (len(STRANGERS) + 1)

    def arrivals(self):
        return rsyslog_arrivals(self.hosts)

    def operator_sees(self):
        said = 0
        for m in self.machines:
            with open(m["rsyslogd"].log.name, errors="replace") as f:
                said += len(re.findall(r"No space left|disk full|maxDiskSpace|queue full|discard", f.read()))
        return said

    def at_home(self, tag, keys):
        return None  # what rsyslog took is not kept at home once sent

    def operator_words(self):
        words = self.operator_sees()
        return words, f"rsyslogd's log: {words} lines of a full queue or disk"


def packaged_file(folder, name, replace):
    """A file as shipped in packaging/FOLDER, with the run's own values put
    in; a text to replace that the file no longer has is an error, so that
    a run never goes on with a shipped default it meant to change."""
    with open(os.path.join(ROOT, "packaging", folder, name)) as f:
        text = f.read()
    for old, new in replace.items():
        if old not in text:
            raise RuntimeError(f"packaging/{folder}/{name} has no {old!r}")
        text = text.replace(old, new)
    return text


def packaged_rsyslog(name, replace):
    return packaged_file("rsyslog", name, replace)



PATHS = {"journal": JournalPath, "rsyslog": RsyslogPath}
RECOMMENDED = "journal"
