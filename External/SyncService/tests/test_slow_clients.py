"""The built-in TLS server under slow and hostile clients: connections
that trickle their head or body, send nothing, or take their reply slowly
hold neither a request's turn nor anything of the store, nor their thread
beyond the server's bounds; a full server makes room or answers at once;
failed logins are slowed per address; and everyone else is answered at
once. Every address is on loopback (127.0.0.0/8), so each slow client can
have an address of its own."""

import hashlib
import http.client
import io
import os
import select
import socket
import ssl
import sys
import tempfile
import threading
import time
import unittest
from urllib.parse import urlencode

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, ".."))
sys.path.insert(0, HERE)
import sync_service  # noqa: E402
from slow_peers import SlowCrowd, SlowPeer, loopback_address  # noqa: E402
from test_sync_service import StoppedClock, copy_text  # noqa: E402
from tls_certificate import make_certificate  # noqa: E402

# The bounds of SlowClientTest's server, made short.
HEAD_SECONDS = 2.0
PIECE_SECONDS = 2.0
PER_ADDRESS = 4
# Time a loaded machine may add to a bound before the server acts on it.
SLACK_SECONDS = 3.0
ACCOUNT = {"email": "ann@example.org", "password": "secret"}
# The account that the slow clients use.
MAL = {"email": "mal@example.org", "password": "mallory"}
# Mal's stored copy: more than the socket buffers of a connection hold.
MAL_COPY_BYTES = 8 << 20
# How long a test waits for what must come at once: a bound against a
# hang, not a measure of speed.
GUARD_SECONDS = 30


class Served(unittest.TestCase):
    """A SQLite store with Ann's account and Mal's, a certificate, and
    built-in servers over them that the test starts."""

    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.addCleanup(self.folder.cleanup)
        self.store = self.make_store()
        for account in (ACCOUNT, MAL):
            self.assertTrue(self.store.create_account(account["email"], account["password"]))
        key, cert = make_certificate(self.folder.name)
        self.server_context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        self.server_context.load_cert_chain(cert, key)
        self.context = ssl.create_default_context()
        self.context.check_hostname = False
        self.context.verify_mode = ssl.CERT_NONE

    def make_store(self):
        return sync_service.Store(os.path.join(self.folder.name, "service.db"))

    def serve_later(self, store=None, throttle=None, **options):
        """A built-in server over store (the test's own by default): its
        port, and the function that starts serving (until the test
        ends)."""
        server = sync_service.TlsServer(("127.0.0.1", 0), self.server_context, **options)
        server.set_app(sync_service.make_app(store or self.store, throttle=throttle))
        thread = threading.Thread(target=server.serve_forever)

        def stop():
            if thread.is_alive():
                server.shutdown()
                thread.join()
            server.server_close()

        self.addCleanup(stop)
        return server.server_address[1], thread.start

    def serve(self, store=None, throttle=None, **options):
        """A built-in server that serves until the test ends; its port."""
        port, start = self.serve_later(store, throttle, **options)
        start()
        return port

    def post(self, fields, source="127.0.0.2", port=None):
        """The status, body and headers of a request answered within 5 s."""
        connection = http.client.HTTPSConnection("127.0.0.1", port or self.port, timeout=5, context=self.context,
                                                 source_address=(source, 0))
        try:
            connection.request("POST", "/kvx/sync", urlencode(fields),
                               {"Content-Type": "application/x-www-form-urlencoded"})
            reply = connection.getresponse()
            return reply.status, reply.read(), dict(reply.getheaders())
        finally:
            connection.close()


class SlowClientTest(Served):
    def setUp(self):
        super().setUp()
        self.port = self.serve(head_seconds=HEAD_SECONDS, piece_seconds=PIECE_SECONDS, per_address=PER_ADDRESS)

    def post(self, fields, source="127.0.0.2"):
        return super().post(fields, source)[:2]

    def test_slow_clients_are_dropped_in_their_bounds_and_block_nobody(self):
        # Fields at 4 bytes a second, a request line so, and silence.
        kinds = ["fields"] * 40 + ["line"] * 4 + ["silent"] * 4
        peers = [SlowPeer(kind, "127.0.0.%d" % (10 + number), self.port, self.context, ACCOUNT, rate=4)
                 for number, kind in enumerate(kinds)]
        with SlowCrowd(peers) as crowd:
            # Everyone else is answered at once, by the service as it is.
            data, deflated = copy_text()
            self.assertEqual(self.post(dict(ACCOUNT, op="upload", data=data)), (200, b"OK\n"))
            self.assertEqual(self.post(dict(ACCOUNT, op="download")), (200, deflated))
            self.assertTrue(crowd.wait_for(lambda: all(peer.lifetimes for peer in peers), GUARD_SECONDS))
        for number, peer in enumerate(peers):
            with self.subTest(client=number, kind=peer.kind):
                bound = PIECE_SECONDS if peer.kind == "fields" else HEAD_SECONDS
                self.assertGreaterEqual(peer.lifetimes[0], bound - 0.3)
                self.assertLessEqual(peer.lifetimes[0], bound + SLACK_SECONDS)

    def test_an_address_past_its_connections_is_closed_at_once(self):
        held = [socket.create_connection(("127.0.0.1", self.port), source_address=("127.0.0.3", 0))
                for _ in range(PER_ADDRESS + 1)]
        try:
            # The last one is closed long before the others' bound.
            readable = select.select([held[-1]], [], [], HEAD_SECONDS / 2)[0]
            self.assertEqual(readable, [held[-1]])
            self.assertEqual(held[-1].recv(1), b"")
            self.assertEqual(select.select(held[:-1], [], [], 0)[0], [])
            # Another address is served meanwhile.
            self.assertEqual(self.post(dict(ACCOUNT, op="download"), source="127.0.0.4"), (200, b""))
        finally:
            for connection in held:
                connection.close()


class StalledReader:
    """A download of Mal's copy from source whose client, past the reply's
    status line, takes nothing more until told to read the rest."""

    def __init__(self, port, context, source):
        raw = socket.socket()
        raw.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
        raw.bind((source, 0))
        raw.settimeout(GUARD_SECONDS)
        raw.connect(("127.0.0.1", port))
        self.socket = context.wrap_socket(raw)
        body = urlencode(dict(MAL, op="download")).encode()
        self.socket.sendall(b"POST /kvx/sync HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                            b"Content-Type: application/x-www-form-urlencoded\r\n"
                            b"Content-Length: %d\r\n\r\n" % len(body) + body)
        self.head = b""
        while b"\r\n\r\n" not in self.head:
            piece = self.socket.recv(1024)
            if not piece:
                raise AssertionError("no reply")
            self.head += piece

    def rest(self):
        """The status line, and the length and SHA-256 of the whole body."""
        head, _, body = self.head.partition(b"\r\n\r\n")
        digest, length = hashlib.sha256(body), len(body)
        for piece in iter(lambda: self.socket.recv(1 << 16), b""):
            digest.update(piece)
            length += len(piece)
        self.socket.close()
        return head.split()[1], length, digest.hexdigest()


class SlowReadersTest(Served):
    """Downloads whose clients take their replies slowly, on the store that
    make_store gives (SQLite here)."""

    def test_slow_readers_hold_no_turn_and_nothing_of_the_store(self):
        first = os.urandom(MAL_COPY_BYTES)
        self.assertTrue(self.store.put_copy(MAL["email"], io.BytesIO(first), len(first), 1))
        self.port = self.serve()
        readers = [StalledReader(self.port, self.context, "127.0.0.20")
                   for _ in range(sync_service.REQUESTS_AT_ONCE)]
        try:
            # Everyone else is served while they stall: Ann, and Mal too,
            # whose next copy replaces the one being read.
            data, deflated = copy_text()
            self.assertEqual(self.post(dict(ACCOUNT, op="upload", data=data))[:2], (200, b"OK\n"))
            self.assertEqual(self.post(dict(ACCOUNT, op="download"))[:2], (200, deflated))
            second, _ = copy_text(("Other",), 2)
            self.assertEqual(self.post(dict(MAL, op="upload", data=second), "127.0.0.21")[0], 200)
            self.assertEqual(self.post(dict(MAL, op="download"), "127.0.0.21")[1], copy_text(("Other",), 2)[1])
        finally:
            # The stalled readers still get the copy they asked for, whole.
            results = [reader.rest() for reader in readers]
        expected = (b"200", len(first), hashlib.sha256(first).hexdigest())
        self.assertEqual(results, [expected] * len(readers))


class BusyServerTest(Served):
    def test_an_honest_user_is_served_while_slow_clients_and_readers_hold_on(self):
        copy = os.urandom(MAL_COPY_BYTES)
        self.assertTrue(self.store.put_copy(MAL["email"], io.BytesIO(copy), len(copy), 1))
        self.port = self.serve()
        # Each reconnects when dropped: a slow request line, slow headers,
        # fields at a byte a second, a copy at 3 KiB a second, silence; and
        # eight downloads that take 16 KiB every 3 s.
        kinds = [("line", 1), ("headers", 1), ("fields", 1), ("body", 3 << 10), ("silent", 0)]
        peers = [SlowPeer(kind, loopback_address(100 + number), self.port, self.context, MAL, rate)
                 for number, (kind, rate) in zip(range(100), kinds * 20)]
        peers += [SlowPeer("reader", "127.0.0.20", self.port, self.context, MAL, rate=(16 << 10) / 3)
                  for _ in range(8)]
        with SlowCrowd(peers) as crowd:
            self.assertTrue(crowd.wait_until_held(GUARD_SECONDS), "the slow clients did not all get in")
            data, deflated = copy_text()
            self.assertEqual(self.post(dict(ACCOUNT, op="upload", data=data))[:2], (200, b"OK\n"))
            self.assertEqual(self.post(dict(ACCOUNT, op="download"))[:2], (200, deflated))

    def test_a_burst_of_connections_waits_in_the_listen_backlog(self):
        # Connections made before the server takes any: all are taken
        # into its listening queue, none waits for a retried handshake.
        port, start = self.serve_later()
        burst = []
        try:
            for number in range(200):
                burst.append(socket.create_connection(("127.0.0.1", port), timeout=2,
                                                      source_address=(loopback_address(100 + number), 0)))
            start()
            self.assertEqual(self.post(dict(ACCOUNT, op="download"), port=port)[:2], (200, b""))
        finally:
            for connection in burst:
                connection.close()

    def test_a_full_server_drops_its_slowest_idle_connection(self):
        store = HeldChecks(self.store)
        port = self.serve(store, connections=4, grace_seconds=0)
        # Three connections that send nothing, the first the oldest, and
        # one that sent its head: once its handshake is done, the server
        # has taken all four (it takes them in turn).
        silent = [socket.create_connection(("127.0.0.1", port), source_address=("127.0.0.%d" % (11 + number), 0))
                  for number in range(3)]
        fields = SlowPeer("fields", "127.0.0.14", port, self.context, MAL)
        replies = []
        newcomer = threading.Thread(target=lambda: replies.append(self.post(dict(ACCOUNT, op="download"), port=port)))
        with SlowCrowd([fields]) as crowd:
            try:
                self.assertTrue(crowd.wait_until_held(GUARD_SECONDS))
                # A newcomer takes the place of the oldest silent one; the
                # service works on it.
                newcomer.start()
                self.assertTrue(store.checking.acquire(timeout=GUARD_SECONDS))
                self.assertEqual(select.select(silent, [], [], 0)[0], [silent[0]])
                self.assertEqual(silent[0].recv(1), b"")
                # The dropped address comes back to the full server: it
                # takes nobody's place.
                self.assertEqual(self.post(dict(ACCOUNT, op="download"), source="127.0.0.11", port=port)[0], 503)
                self.assertEqual(select.select(silent[1:], [], [], 0)[0], [])
                self.assertEqual(fields.connections, 1)
            finally:
                store.go_on.set()
                if newcomer.is_alive():
                    newcomer.join()
                for connection in silent:
                    connection.close()
        self.assertEqual([reply[0] for reply in replies], [200])

    def test_a_full_server_answers_503_at_once_when_nobody_may_be_dropped(self):
        for name in ("working", "young"):
            with self.subTest(name):
                store = HeldChecks(self.store)
                # Idle connections younger than the grace are not dropped,
                # nor are connections that the service works on.
                port = self.serve(store, connections=2, grace_seconds=0 if name == "working" else 3600)
                held, workers = [], []
                if name == "working":
                    workers = [threading.Thread(target=self.post, args=(dict(ACCOUNT, op="download"),
                                                                        "127.0.0.%d" % (11 + n), port))
                               for n in range(2)]
                    for worker in workers:
                        worker.start()
                        self.assertTrue(store.checking.acquire(timeout=GUARD_SECONDS))
                else:
                    held = [socket.create_connection(("127.0.0.1", port), source_address=("127.0.0.%d" % (11 + n), 0))
                            for n in range(2)]
                try:
                    status, _, headers = self.post(dict(ACCOUNT, op="download"), port=port)
                    self.assertEqual(status, 503)
                    self.assertIn("Retry-After", headers)
                    self.assertEqual(select.select(held, [], [], 0)[0], [])
                finally:
                    store.go_on.set()
                    for worker in workers:
                        worker.join()
                    for connection in held:
                        connection.close()

    def test_refused_clients_that_keep_their_connections_free_the_refusals_in_time(self):
        # Two connections that send nothing fill the server for the whole
        # test; its other bounds are long, so only the refusal's own bound
        # can end what follows.
        port = self.serve(connections=2, grace_seconds=3600, head_seconds=3600, piece_seconds=3600)
        held = [socket.create_connection(("127.0.0.1", port), source_address=("127.0.0.%d" % (11 + n), 0))
                for n in range(2)]
        lingering = []

        def refused(source):
            """A request's status line, and its TLS connection left open
            (no goodbye, nothing more read); None when closed at once."""
            raw = socket.create_connection(("127.0.0.1", port), timeout=GUARD_SECONDS, source_address=(source, 0))
            try:
                secured = self.context.wrap_socket(raw)
                secured.sendall(b"POST /kvx/sync HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 1\r\n\r\nx")
                head = secured.recv(1024)
            except (OSError, ssl.SSLError):
                raw.close()
                return None
            lingering.append(secured)
            return head.split(b"\r\n")[0]

        try:
            for number in range(sync_service.REFUSALS_AT_ONCE):
                self.assertIn(b" 503 ", refused("127.0.0.%d" % (20 + number)))
            # Past the refusals' bound a newcomer is refused with its 503
            # again, though the refused ones stay.
            guard = time.monotonic() + GUARD_SECONDS
            status = refused("127.0.0.99")
            while status is None and time.monotonic() < guard:
                time.sleep(0.05)
                status = refused("127.0.0.99")
            self.assertIsNotNone(status, "the refused clients held the refusals")
            self.assertIn(b" 503 ", status)
        finally:
            for connection in held + lingering:
                connection.close()


class FailedLoginTest(Served):
    def test_wrong_passwords_are_slowed_per_address_and_nobody_else(self):
        clock = StoppedClock()
        self.port = self.serve(throttle=sync_service.LoginThrottle(clock))
        data, _ = copy_text()
        free = sync_service.LOGIN_FREE_PER_ACCOUNT
        per_address = sync_service.LOGIN_FREE_PER_ADDRESS
        cases = {
            # 100 guesses at Ann's password, downloads and uploads: past a
            # few, each must wait, and the clock stands still.
            "one account": ("127.0.0.50", [dict(ACCOUNT, op=("upload", "download")[n % 2], password="guess%d" % n,
                                                **({"data": data} if n % 2 == 0 else {}))
                                           for n in range(100)], free),
            # Guesses at many accounts from one address.
            "many accounts": ("127.0.0.60", [{"op": "download", "email": "u%d@example.org" % n, "password": "x"}
                                             for n in range(per_address + 10)], per_address),
        }
        for name, (source, guesses, checked) in cases.items():
            with self.subTest(name):
                replies = [self.post(guess, source) for guess in guesses]
                self.assertEqual([reply[0] for reply in replies],
                                 [401] * (checked + 1) + [429] * (len(guesses) - checked - 1))
                self.assertEqual(replies[-1][2]["Retry-After"], "1")
        # The right password from another address gets in at once, and
        # from the address that guessed Ann's, Mal's account.
        self.assertEqual(self.post(dict(ACCOUNT, op="download"), "127.0.0.51")[0], 200)
        self.assertEqual(self.post(dict(MAL, op="download"), "127.0.0.50")[0], 200)
        # From there Ann's waits too, until its wait is over.
        self.assertEqual(self.post(dict(ACCOUNT, op="download"), "127.0.0.50")[0], 429)
        clock.now += 1
        self.assertEqual(self.post(dict(ACCOUNT, op="download"), "127.0.0.50")[0], 200)


class HeldChecks:
    """A store whose password checks wait until the test lets them go on;
    checking is released as each one starts."""

    def __init__(self, store):
        self._store = store
        self.checking = threading.Semaphore(0)
        self.go_on = threading.Event()

    def check(self, email, password):
        self.checking.release()
        self.go_on.wait(GUARD_SECONDS)
        return self._store.check(email, password)

    def __getattr__(self, name):
        return getattr(self._store, name)


if __name__ == "__main__":
    unittest.main()
