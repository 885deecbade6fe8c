"""Big copies through the served service (over TLS on loopback, as it
runs), on SQLite and on PostgreSQL: a 50 MiB copy uploaded, replaced, and
downloaded eight times at once, read back whole each time, while the
service's resident memory grows by at most 150 MiB. Its own test (CTest
`sync_service_big_copies`): it moves about a gigabyte."""

import base64
import hashlib
import http.client
import os
import ssl
import subprocess
import sys
import tempfile
import threading
import unittest
import zlib
from urllib.parse import urlencode

HERE = os.path.dirname(os.path.abspath(__file__))
SCRIPT = os.path.join(HERE, "..", "sync_service.py")
sys.path.insert(0, HERE)
from pg_cluster import Cluster, available  # noqa: E402
from tls_certificate import make_certificate  # noqa: E402

UNDER_CI = bool(os.environ.get("CI"))
COPY_BYTES = 50 << 20
# Of this, the eight password checks at once take 16 MiB each (scrypt):
# the copies themselves must cost little beyond that.
GROWTH_LIMIT_KIB = 150 << 10
DOWNLOADS_AT_ONCE = 8
ACCOUNT = {"email": "ann@example.org", "password": "secret"}


_copies = {}


def big_copy(version, size=COPY_BYTES):
    """A valid copy of at least size bytes deflated (stored without
    compression, so that it is quick to make and to check), as the
    upload's data field, and its deflated bytes."""
    text = "%d" % version + "wort " * 200
    entry = ('["%s",0,"%s",1,0,3,"2024-01-10","2024-02-01","2024-02-01T10:00:00Z"]' % (text, text)).encode()
    count = size // len(entry) + 1
    document = (b'{"format":2,"version":%d,"languages":[{"name":"English","code":"en","rtl":0},'
                b'{"name":"German","code":"de","rtl":0}],"types":[{"name":"Noun","value":"n."}],'
                b'"lists":[{"guid":"g","name":"Big","text":"","from":0,"to":1,"editable":1,"extra":0,'
                b'"changed":"","entries":[%s],"removed":[]}],"deleted":[]}' % (version, b",".join([entry] * count)))
    deflated = zlib.compress(document, 0)
    return base64.urlsafe_b64encode(deflated).rstrip(b"="), deflated


def copy_of_version(version):
    """big_copy(version), made once for all the tests."""
    if version not in _copies:
        _copies[version] = big_copy(version)
    return _copies[version]


def memory_kib(pid, field):
    with open("/proc/%d/status" % pid) as status:
        for line in status:
            if line.startswith(field + ":"):
                return int(line.split()[1])
    raise AssertionError("no " + field)


class BigCopies:
    """The test over a database that database() names."""

    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        key, cert = make_certificate(self.folder.name)
        db = self.database()
        subprocess.run([sys.executable, SCRIPT, "create-account", "--db", db, "--email", ACCOUNT["email"]],
                       input=ACCOUNT["password"] + "\n", text=True, check=True)
        self.service = subprocess.Popen([sys.executable, SCRIPT, "serve", "--db", db, "--cert", cert, "--key", key],
                                        stdout=subprocess.PIPE, text=True)
        line = self.service.stdout.readline()
        self.assertTrue(line.startswith("PORT "), line)
        self.port = int(line.split()[1])
        self.context = ssl.create_default_context()
        self.context.check_hostname = False
        self.context.verify_mode = ssl.CERT_NONE

    def tearDown(self):
        self.service.terminate()
        self.service.wait()
        self.service.stdout.close()
        self.folder.cleanup()

    def post(self, fields, data=b""):
        """The status and the SHA-256 and length of the reply's body."""
        body = urlencode(fields).encode() + (b"&data=" + data if data else b"")
        connection = http.client.HTTPSConnection("127.0.0.1", self.port, timeout=120, context=self.context)
        try:
            connection.request("POST", "/kvx/sync", body, {"Content-Type": "application/x-www-form-urlencoded"})
            reply = connection.getresponse()
            digest, length = hashlib.sha256(), 0
            for piece in iter(lambda: reply.read(1 << 20), b""):
                digest.update(piece)
                length += len(piece)
            return reply.status, digest.hexdigest(), length
        finally:
            connection.close()

    def test_big_copies_stream_through(self):
        download = dict(ACCOUNT, op="download")
        self.assertEqual(self.post(download)[0], 200)
        before = memory_kib(self.service.pid, "VmRSS")
        for version in (1, 2):
            data, deflated = copy_of_version(version)
            self.assertEqual(self.post(dict(ACCOUNT, op="upload"), data)[0], 200)
        expected = (200, hashlib.sha256(deflated).hexdigest(), len(deflated))
        replies = []

        def fetch():
            replies.append(self.post(download))

        threads = [threading.Thread(target=fetch) for _ in range(DOWNLOADS_AT_ONCE)]
        for thread in threads:
            thread.start()
        for thread in threads:
            thread.join()
        self.assertEqual(replies, [expected] * DOWNLOADS_AT_ONCE)
        growth = memory_kib(self.service.pid, "VmHWM") - before
        self.assertLessEqual(growth, GROWTH_LIMIT_KIB, "the service grew by %d KiB" % growth)


class SqliteBigCopiesTest(BigCopies, unittest.TestCase):
    def database(self):
        return os.path.join(self.folder.name, "service.db")


class PostgresBigCopiesTest(BigCopies, unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        if not available():
            if UNDER_CI:
                raise AssertionError("postgresql and python3-psycopg2 must be installed (tools/install-deps.sh)")
            raise unittest.SkipTest("postgresql or python3-psycopg2 is not installed")
        cls.cluster_folder = tempfile.TemporaryDirectory()
        os.chmod(cls.cluster_folder.name, 0o755)
        cls.cluster = Cluster(cls.cluster_folder.name)

    @classmethod
    def tearDownClass(cls):
        cls.cluster.stop()
        cls.cluster_folder.cleanup()

    def database(self):
        return self.cluster.new_database()


if __name__ == "__main__":
    unittest.main()
