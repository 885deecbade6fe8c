"""The service's memory under hostile requests: the served process (over
TLS on loopback, as it runs) keeps its peak resident size under 100 MB for
a request of the largest size from someone without an account and for a
copy that inflates far beyond its limit, and many logins at once cost no
more than the password checks that are worked on at once."""

import base64
import json
import os
import socket
import ssl
import subprocess
import sys
import tempfile
import threading
import unittest
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
SCRIPT = os.path.join(HERE, "..", "sync_service.py")
sys.path.insert(0, os.path.dirname(SCRIPT))
sys.path.insert(0, HERE)
import sync_service  # noqa: E402
from tls_certificate import make_certificate  # noqa: E402

PEAK_LIMIT_KIB = 100 * 1000
# Eight password checks at once take 16 MiB each (scrypt); the rest of many
# logins at once must cost little beyond that.
LOGINS_GROWTH_LIMIT_KIB = (sync_service.REQUESTS_AT_ONCE * 16 + 32) << 10


def peak_kib(pid):
    with open("/proc/%d/status" % pid) as status:
        for line in status:
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    raise AssertionError("no VmHWM")


def blanks(inflated_bytes):
    """The data field of an upload whose copy is inflated_bytes of blanks."""
    deflater = zlib.compressobj(9)
    block = b" " * (1 << 20)
    pieces = [deflater.compress(block) for _ in range(inflated_bytes // len(block))]
    pieces.append(deflater.flush())
    return base64.urlsafe_b64encode(b"".join(pieces)).rstrip(b"=")


def bomb(inflated_bytes):
    """The data field of an upload whose copy inflates to about
    inflated_bytes: a valid start, then the same entry again and again
    (each text as long as allowed, with commas so that no run is too
    long)."""
    text = ("ab," * (sync_service.MAX_TEXT_CHARS // 3))[: sync_service.MAX_TEXT_CHARS]
    entry = json.dumps([text, 0, text, 0, -1, 0, "", "", ""], separators=(",", ":")).encode() + b","
    head = (b'{"format":2,"version":1,"languages":[{"name":"E","code":"","rtl":0}],"types":[],'
            b'"lists":[{"guid":"g","name":"n","text":"","from":0,"to":0,"editable":1,"extra":0,"changed":"",'
            b'"entries":[')
    deflater = zlib.compressobj(9)
    pieces = [deflater.compress(head)]
    block = entry * 256
    for _ in range(inflated_bytes // len(block) + 1):
        pieces.append(deflater.compress(block))
    pieces.append(deflater.compress(b'["x",0,"y",0,-1,0,"","",""]],"removed":[]}],"deleted":[]}'))
    pieces.append(deflater.flush())
    return base64.urlsafe_b64encode(b"".join(pieces)).rstrip(b"=")


class ServedService:
    """A service process of the class's own, with Ann's account."""

    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.TemporaryDirectory()
        folder = cls.folder.name
        key, cert = make_certificate(folder)
        db = os.path.join(folder, "service.db")
        subprocess.run([sys.executable, SCRIPT, "create-account", "--db", db, "--email", "ann@example.org"],
                       input="secret\n", text=True, check=True)
        # The server's notes of connections that the test drops go to a file.
        cls.log = open(os.path.join(folder, "service.log"), "w")
        cls.service = subprocess.Popen([sys.executable, SCRIPT, "serve", "--db", db, "--cert", cert, "--key", key],
                                       stdout=subprocess.PIPE, stderr=cls.log, text=True)
        line = cls.service.stdout.readline()
        assert line.startswith("PORT "), line
        cls.port = int(line.split()[1])
        cls.context = ssl.create_default_context()
        cls.context.check_hostname = False
        cls.context.verify_mode = ssl.CERT_NONE

    @classmethod
    def tearDownClass(cls):
        cls.service.terminate()
        cls.service.wait()
        cls.service.stdout.close()
        cls.log.close()
        cls.folder.cleanup()

    def post(self, head_fields, length, rest, source="127.0.0.1"):
        """Sends a post of that length from source: the fields, then the
        pieces of rest (an iterable of bytes); the reply's status, or None
        when the service closed the connection before answering."""
        raw = socket.create_connection(("127.0.0.1", self.port), source_address=(source, 0))
        with self.context.wrap_socket(raw) as connection:
            connection.sendall(b"POST /kvx/sync HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                               b"Content-Type: application/x-www-form-urlencoded\r\n"
                               b"Content-Length: %d\r\nConnection: close\r\n\r\n" % length + head_fields)
            try:
                for piece in rest:
                    connection.sendall(piece)
            except (BrokenPipeError, ConnectionResetError, ssl.SSLError):
                pass
            reply = b""
            try:
                while b"\r\n" not in reply:
                    piece = connection.recv(4096)
                    if not piece:
                        break
                    reply += piece
            except (ConnectionResetError, ssl.SSLError):
                pass
        return int(reply.split()[1]) if reply.startswith(b"HTTP/") else None


class MemoryTest(ServedService, unittest.TestCase):
    def test_hostile_requests_keep_the_service_small(self):
        # Someone without an account sends the largest body allowed.
        length = sync_service.MAX_BODY_BYTES
        fields = b"op=upload&email=nobody%40example.org&password=guess&data="
        piece = b"A" * (1 << 20)
        pieces = (piece for _ in range((length - len(fields)) // len(piece)))
        self.assertIn(self.post(fields, length, pieces), (401, None))
        self.assertLess(peak_kib(self.service.pid), PEAK_LIMIT_KIB)

        # An account holder sends a copy that inflates to 1 GiB, and one
        # of blanks.
        fields = b"op=upload&email=ann%40example.org&password=secret&data="
        for data in (bomb(1 << 30), blanks(1 << 30)):
            self.assertLess(len(data), 8 << 20)
            self.assertEqual(self.post(fields, len(fields) + len(data), [data]), 400)
            self.assertLess(peak_kib(self.service.pid), PEAK_LIMIT_KIB)
        # The service still works.
        fields = b"op=download&email=ann%40example.org&password=secret"
        self.assertEqual(self.post(fields, len(fields), []), 200)



class ManyLoginsTest(ServedService, unittest.TestCase):
    def test_many_logins_at_once_cost_no_more_than_the_checks_at_once(self):
        # The C allocator keeps a pool of memory per thread: a check's
        # 16 MiB must not stay with the thread of each connection.
        fields = b"op=download&email=ann%40example.org&password=secret"
        before = peak_kib(self.service.pid)
        for _ in range(2):
            statuses = []
            clients = [threading.Thread(target=lambda n=n: statuses.append(
                self.post(fields, len(fields), [], source="127.0.%d.%d" % (1 + n // 200, 1 + n % 200))))
                for n in range(64)]
            for client in clients:
                client.start()
            for client in clients:
                client.join()
            self.assertEqual(statuses, [200] * len(clients))
        growth = peak_kib(self.service.pid) - before
        self.assertLessEqual(growth, LOGINS_GROWTH_LIMIT_KIB, "the service grew by %d KiB" % growth)

if __name__ == "__main__":
    unittest.main()
