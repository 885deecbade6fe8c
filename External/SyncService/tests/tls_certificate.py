"""A self-signed certificate for 127.0.0.1, for the tests that serve the
service over TLS."""

import os
import subprocess


def make_certificate(folder):
    """Writes key.pem and cert.pem into folder; their paths."""
    key, cert = os.path.join(folder, "key.pem"), os.path.join(folder, "cert.pem")
    subprocess.run(["openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                    "-nodes", "-keyout", key, "-out", cert, "-days", "2", "-subj", "/CN=127.0.0.1"],
                   check=True, capture_output=True)
    return key, cert
