"""The certificates of a fleet run: the site's CA, another CA, and a
certificate of each kind a stranger may bring, made with certtool."""

import os
import shutil
import subprocess

SITE_DOMAIN = "fleet.test"  # the site's pattern: *.fleet.test


class Pki:
    """The site's CA, another CA, and certificates of every kind, made
    with certtool (dates in the past or the future included)."""

    def __init__(self, folder):
        self.folder = folder
        os.makedirs(folder, exist_ok=True)
        self.ca("site")
        self.ca("other")

    def _certtool(self, *args):
        subprocess.run(["certtool", *args], check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def ca(self, name):
        key, tmpl = f"{self.folder}/{name}-ca-key.pem", f"{self.folder}/{name}-ca.tmpl"
        self._certtool("--generate-privkey", "--key-type=ecdsa", "--outfile", key)
        with open(tmpl, "w") as f:
            f.write(f'cn = "{name} CA"\nca\ncert_signing_key\nexpiration_days = 3\n')
        self._certtool("--generate-self-signed", "--load-privkey", key, "--template", tmpl,
                       "--outfile", f"{self.folder}/{name}-ca.pem")

    def cert(self, folder, name, ca="site", when="valid", ip=None):
        """folder/{cert,key,ca}.pem for name; when: valid, expired, future."""
        os.makedirs(folder, exist_ok=True)
        key, tmpl = f"{folder}/key.pem", f"{folder}/cert.tmpl"
        self._certtool("--generate-privkey", "--key-type=ecdsa", "--outfile", key)
        os.chmod(key, 0o600)
        dates = {
            "valid": "expiration_days = 2\n",
            "expired": 'activation_date = "2020-01-01 00:00:00"\nexpiration_date = "2020-02-01 00:00:00"\n',
            "future": 'activation_date = "2040-01-01 00:00:00"\nexpiration_date = "2041-01-01 00:00:00"\n',
        }[when]
        with open(tmpl, "w") as f:
            f.write(f'cn = "{name}"\ndns_name = "{name}"\n' + (f'ip_address = "{ip}"\n' if ip else "") +
                    "tls_www_server\ntls_www_client\nsigning_key\n" + dates)
        self._certtool("--generate-certificate", "--load-privkey", key,
                       "--load-ca-certificate", f"{self.folder}/{ca}-ca.pem",
                       "--load-ca-privkey", f"{self.folder}/{ca}-ca-key.pem",
                       "--template", tmpl, "--outfile", f"{folder}/cert.pem")
        shutil.copy(f"{self.folder}/site-ca.pem", f"{folder}/ca.pem")
        return folder


# The strangers: a certificate each, or none, or no TLS at all.
STRANGERS = [
    ("other-ca", dict(name=f"stranger.{SITE_DOMAIN}", ca="other")),
    ("expired", dict(name=f"stranger.{SITE_DOMAIN}", when="expired")),
    ("not-yet-valid", dict(name=f"stranger.{SITE_DOMAIN}", when="future")),
    ("outside-pattern", dict(name="stranger.example.net")),
    ("no-certificate", None),
    ("plain", None),
    # A certificate the site's CA signed for a name in the pattern, valid
    # today, over TLS 1.1: an old client the central must not take.
    ("tls-1.1", dict(name=f"old.{SITE_DOMAIN}")),
]


