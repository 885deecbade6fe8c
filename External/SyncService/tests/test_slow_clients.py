"""The built-in TLS server under slow and hostile clients: connections
that trickle their head or body, send nothing, or take their reply slowly
hold neither a request's turn nor anything of the store, nor their thread
beyond the server's bounds; a full server makes room or answers at once;
failed logins are slowed per address; and everyone else is answered at
once. Every address is on loopback (127.0.0.0/8), so each slow client can
have an address of its own."""

import errno
import hashlib
import http.client
import io
import os
import secrets
import select
import socket
import ssl
import sys
import tempfile
import threading
import time
import unittest
from unittest import mock
from urllib.parse import urlencode

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, ".."))
sys.path.insert(0, HERE)
import sync_service  # noqa: E402
from slow_peers import PacedUpload, SlowCrowd, SlowPeer, loopback_address  # noqa: E402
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
        server = self.server = sync_service.TlsServer(("127.0.0.1", 0), self.server_context, throttle=throttle,
                                                      **options)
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

    def test_a_full_server_lets_in_an_address_that_signed_in_before_anyone_else(self):
        # Places held by connections within their grace, so that no
        # newcomer may take them but one from where Ann signed in.
        throttle = sync_service.LoginThrottle()
        self.port = self.serve(throttle=throttle, connections=4, grace_seconds=GUARD_SECONDS * 10)
        self.assertEqual(self.post(dict(ACCOUNT, op="download"))[0], 200)
        throttle.failed("127.0.0.61", "someone@example.org")
        addresses = [loopback_address(500 + number) for number in range(4)]
        peers = [SlowPeer("silent", address, self.port, self.context, {}) for address in addresses]

        def peers_hold_every_place():
            # Ann's first connection may still end, and a peer that came
            # while it held a place is refused and comes again.
            with self.server._lock:
                return sorted(connection.address for connection in self.server._connections
                              if connection.slot == "serve") == sorted(addresses)

        with SlowCrowd(peers) as crowd:
            self.assertTrue(crowd.wait_for(peers_hold_every_place, GUARD_SECONDS))
            cases = [
                ("Ann from another address", "127.0.0.60", 503),
                ("Ann from an address with failed logins", "127.0.0.61", 503),
                ("Ann from where she signed in", "127.0.0.2", 200),
                ("Ann from there again", "127.0.0.2", 200),
            ]
            for name, source, status in cases:
                with self.subTest(name):
                    self.assertEqual(self.post(dict(ACCOUNT, op="download"), source)[0], status)
            self.assertTrue(crowd.wait_for(lambda: sum(len(peer.lifetimes) for peer in peers) >= 2, GUARD_SECONDS))

    def test_connections_are_taken_while_the_threads_of_those_before_wait_to_run(self):
        # A new thread may wait long for the interpreter among busy ones;
        # the server takes the next connections meanwhile.
        self.port = self.serve()
        may_run = threading.Event()
        self.addCleanup(may_run.set)

        def waiting_start(start):
            def started(function, args, *rest):
                def waiting(*args):
                    may_run.wait()
                    function(*args)
                return start(waiting, args, *rest)
            return started

        # Every way of starting a thread, threading's too.
        with mock.patch.object(sync_service._thread, "start_new_thread",
                               waiting_start(sync_service._thread.start_new_thread)), \
                mock.patch.object(threading, "_start_new_thread", waiting_start(threading._start_new_thread)):
            clients = [socket.create_connection(("127.0.0.1", self.port), timeout=GUARD_SECONDS,
                                                source_address=(loopback_address(600 + number), 0))
                       for number in range(3)]
            try:
                guard = time.monotonic() + GUARD_SECONDS
                while len(self.server._connections) < len(clients):
                    self.assertLess(time.monotonic(), guard, "the server did not take the connections")
                    time.sleep(0.01)
            finally:
                may_run.set()
                for client in clients:
                    client.close()
        self.assertEqual(self.post(dict(ACCOUNT, op="download"))[0], 200)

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
    """A store whose password checks (those that held() picks, by default
    all) wait until the test lets them go on; checking is released as each
    one starts, and most_at_once is the most that were held at once."""

    def __init__(self, store, held=lambda email, password: True):
        self._store = store
        self._held = held
        self.checking = threading.Semaphore(0)
        self.go_on = threading.Event()
        self._lock = threading.Lock()
        self._at_once = 0
        self.most_at_once = 0

    def check(self, email, password):
        if self._held(email, password):
            with self._lock:
                self._at_once += 1
                self.most_at_once = max(self.most_at_once, self._at_once)
            self.checking.release()
            self.go_on.wait(GUARD_SECONDS)
            with self._lock:
                self._at_once -= 1
        return self._store.check(email, password)

    def __getattr__(self, name):
        return getattr(self._store, name)


def acquire_all(semaphore, count, timeout):
    """True once semaphore was acquired count times within timeout."""
    deadline = time.monotonic() + timeout
    return all(semaphore.acquire(timeout=max(deadline - time.monotonic(), 0)) for _ in range(count))


def big_copy_text(lists=5000):
    """A copy whose data field is about 220 KiB (names that do not
    deflate)."""
    return copy_text([secrets.token_hex(24) for _ in range(lists)])


class CrowdedServerTest(Served):
    """A full server under clients without an account, on the store that
    make_store gives (SQLite here)."""

    def test_a_signed_in_upload_at_a_modest_pace_keeps_its_place(self):
        self.port = self.serve(connections=8)
        data, deflated = big_copy_text()
        upload = PacedUpload(self.port, self.context, "127.0.0.2", dict(ACCOUNT, op="upload", data=data),
                             rate=30 << 10)
        upload.start()
        try:
            # Once it has signed in, clients that keep places by sending
            # long headers fast, 16 addresses for 7 places, reconnecting
            # at once: each newcomer from an address that lost no
            # connection yet takes somebody's place.
            guard = time.monotonic() + GUARD_SECONDS
            while not any(connection.signed_in for connection in list(self.server._connections)):
                self.assertLess(time.monotonic(), guard, "the upload did not sign in")
                time.sleep(0.01)
            peers = [SlowPeer("long headers", loopback_address(300 + number), self.port, self.context, {},
                              rate=128 << 10) for number in range(16)]
            with SlowCrowd(peers):
                upload.join(GUARD_SECONDS * 2)
                self.assertEqual((upload.status, upload.error), (200, None))
                # From the same address, the next request takes the place
                # of one of them.
                self.assertEqual(self.post(dict(ACCOUNT, op="download"))[:2], (200, deflated))
                dropped = sum(len(peer.lifetimes) for peer in peers)
        finally:
            upload.join()
        self.assertGreater(dropped, 0, "the crowd never lost a place")


class ManyGuessersTest(Served):
    """Wrong passwords from many addresses at once, whose checks the store
    holds, on the store that make_store gives (SQLite here)."""

    def test_a_signed_in_user_is_served_while_many_addresses_guess(self):
        cases = {
            # Addresses that have not failed yet: their checks take the
            # places that they may have, the others wait.
            "new addresses": (0, sync_service.STRANGER_CHECKS_AT_ONCE, {}),
            # Addresses that have: few of their checks run, however many
            # addresses; a few more wait, the others are answered 503.
            "failing addresses": (1, sync_service.SUSPECT_CHECKS_AT_ONCE, {}),
            # More guessers than places, from 4 addresses, each of which
            # took somebody's place once: Ann's connection takes the place
            # of one whose try waits for its check (past the grace).
            "a full server": (0, sync_service.STRANGER_CHECKS_AT_ONCE, {"connections": 16}),
        }
        for version, (name, (failures, places, options)) in enumerate(cases.items(), 1):
            with self.subTest(name):
                store = HeldChecks(self.store, held=lambda email, password: password.startswith("guess"))
                throttle = sync_service.LoginThrottle()
                port = self.serve(store, throttle=throttle, **options)
                # Ann has signed in from her address before.
                self.assertEqual(self.post(dict(ACCOUNT, op="download"), port=port)[0], 200)
                full = bool(options)
                sources = [loopback_address(400 + number) for number in range(4 if full else 100)]
                for source in sources:
                    for _ in range(failures):
                        throttle.failed(source, "someone@example.org")
                guessers = [SlowPeer("fields", source, port, self.context, dict(ACCOUNT, password="guess" + source),
                                     rate=1 << 20) for source in sources * (16 if full else 1)]
                with SlowCrowd(guessers) as crowd:
                    try:
                        self.assertTrue(acquire_all(store.checking, places, GUARD_SECONDS))
                        if failures:
                            self.assertTrue(crowd.wait_for(lambda: sum(peer.refused for peer in guessers) >= 10,
                                                           GUARD_SECONDS))
                        if full:
                            grace = sync_service.DROP_GRACE_SECONDS
                            self.assertTrue(crowd.wait_for(lambda: all(
                                source in self.server._dropped for source in sources) and any(
                                connection.queued and time.monotonic() - connection.accepted > grace
                                for connection in list(self.server._connections)), GUARD_SECONDS))
                        # Ann's download and upload are answered at once.
                        self.assertEqual(self.post(dict(ACCOUNT, op="download"), port=port)[0], 200)
                        data, deflated = copy_text(("Animals",), version)
                        self.assertEqual(self.post(dict(ACCOUNT, op="upload", data=data), port=port)[:2],
                                         (200, b"OK\n"))
                        self.assertEqual(self.post(dict(ACCOUNT, op="download"), port=port)[:2], (200, deflated))
                        self.assertEqual(store.most_at_once, places)
                    finally:
                        store.go_on.set()


class HeldCopies:
    """A store whose copies of one account (key) wait, before their first
    piece, until the test lets them go on; opened is released as each
    download of the account opens its stored copy."""

    def __init__(self, store, key):
        self._store = store
        self._key = key
        self.opened = threading.Semaphore(0)
        self.go_on = threading.Event()

    def open_copy(self, key):
        version, size, pieces = self._store.open_copy(key)
        if key != self._key:
            return version, size, pieces
        self.opened.release()
        go_on = self.go_on

        def held():
            go_on.wait(GUARD_SECONDS)
            yield from pieces

        return version, size, HeldPieces(held(), pieces)

    def __getattr__(self, name):
        return getattr(self._store, name)


class HeldPieces:
    def __init__(self, pieces, stored):
        self._pieces = pieces
        self._stored = stored

    def __iter__(self):
        return self._pieces

    def close(self):
        self._stored.close()


class TemporaryRoom:
    """TMPDIR as the service sees it, with room for capacity bytes: its
    files are real, but a write past the room fails as on a full disk."""

    def __init__(self, capacity, reported=None):
        self.capacity = capacity
        self._reported = reported  # the room it says it has, when not its own
        self.used = 0
        self.files = 0
        self._lock = threading.Lock()

    def install(self, test):
        for name, replacement in (("_temporary_file", self.file), ("_free_temporary_bytes", self.free)):
            patch = mock.patch.object(sync_service, name, replacement)
            patch.start()
            test.addCleanup(patch.stop)

    def free(self):
        with self._lock:
            return self._reported if self._reported is not None else max(self.capacity - self.used, 0)

    def file(self, buffering=-1):
        with self._lock:
            self.files += 1
        return _RoomFile(self)


class _RoomFile:
    def __init__(self, room):
        self._room = room
        self._file = tempfile.TemporaryFile(buffering=0)
        self._size = 0

    def write(self, data):
        with self._room._lock:
            if self._room.used + len(data) > self._room.capacity:
                raise OSError(errno.ENOSPC, "No space left on device")
            self._room.used += len(data)
        self._size += len(data)
        return self._file.write(data)

    def close(self):
        if not self._file.closed:
            with self._room._lock:
                self._room.used -= self._size
            self._file.close()

    def __getattr__(self, name):
        return getattr(self._file, name)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
        return False


def fetch(port, context, fields, source):
    """The status, length and SHA-256 of the body of a request's reply,
    however long it takes (within GUARD_SECONDS for each piece)."""
    connection = http.client.HTTPSConnection("127.0.0.1", port, timeout=GUARD_SECONDS, context=context,
                                             source_address=(source, 0))
    try:
        connection.request("POST", "/kvx/sync", urlencode(fields),
                           {"Content-Type": "application/x-www-form-urlencoded"})
        reply = connection.getresponse()
        body = reply.read()
        return reply.status, len(body), hashlib.sha256(body).hexdigest()
    finally:
        connection.close()


class DownloadCopiesTest(Served):
    """The copies that downloads are answered from, in a TMPDIR of the
    test's (TemporaryRoom), on the store that make_store gives (SQLite
    here)."""

    def put(self, account, data, version):
        self.assertTrue(self.store.put_copy(account["email"], io.BytesIO(data), len(data), version))

    def test_downloads_of_one_version_share_one_copy_written_without_a_turn(self):
        room = TemporaryRoom(sync_service.COPY_RESERVE_BYTES + (64 << 20))
        room.install(self)
        copy = os.urandom(MAL_COPY_BYTES)
        self.put(MAL, copy, 1)
        store = HeldCopies(self.store, MAL["email"])
        self.port = self.serve(store)
        count = 16
        results = []
        downloads = [threading.Thread(target=lambda number=number: results.append(fetch(
            self.port, self.context, dict(MAL, op="download"), "127.0.0.%d" % (20 + number % 2))))
            for number in range(count)]
        for download in downloads:
            download.start()
        try:
            # All of them arrive while the first copy is being written.
            self.assertTrue(acquire_all(store.opened, count, GUARD_SECONDS), "the downloads did not all arrive")
            # Meanwhile Ann is served at once: the copy holds no turn.
            data, deflated = copy_text()
            self.assertEqual(self.post(dict(ACCOUNT, op="upload", data=data))[:2], (200, b"OK\n"))
            self.assertEqual(self.post(dict(ACCOUNT, op="download"))[:2], (200, deflated))
        finally:
            store.go_on.set()
            for download in downloads:
                download.join()
        self.assertEqual(results, [(200, len(copy), hashlib.sha256(copy).hexdigest())] * count)
        # One file for Mal's 16 downloads (and one for each of Ann's two
        # requests).
        self.assertEqual(room.files, 3)

    def test_an_account_holds_a_bounded_number_of_copies_and_room_for_uploads_stays(self):
        room = TemporaryRoom(sync_service.COPY_RESERVE_BYTES + (20 << 20))
        room.install(self)
        bo = {"email": "bo@example.org", "password": "bo"}
        self.assertTrue(self.store.create_account(bo["email"], bo["password"]))
        self.put(bo, os.urandom(8 << 20), 1)
        copies = [os.urandom(MAL_COPY_BYTES) for _ in range(3)]
        self.put(MAL, copies[0], 1)
        self.port = self.serve()
        readers = []
        try:
            # Two versions of Mal's copy, each held by a reader that takes
            # nothing of it.
            for version in (1, 2):
                if version > 1:
                    self.put(MAL, copies[version - 1], version)
                readers.append(StalledReader(self.port, self.context, "127.0.0.20"))
            self.put(MAL, copies[2], 3)
            cases = [
                # A third copy of Mal's is not made, however much room.
                ("a third copy of one account", MAL, "127.0.0.21"),
                # Bo's would leave less room than an upload may need.
                ("a copy past the room", bo, "127.0.0.22"),
            ]
            for name, account, source in cases:
                with self.subTest(name):
                    status, _, headers = self.post(dict(account, op="download"), source)
                    self.assertEqual(status, 503)
                    self.assertIn("Retry-After", headers)
            # Ann's upload, and her download, still find their room.
            data, deflated = big_copy_text()
            self.assertEqual(self.post(dict(ACCOUNT, op="upload", data=data))[:2], (200, b"OK\n"))
            self.assertEqual(self.post(dict(ACCOUNT, op="download"))[:2], (200, deflated))
        finally:
            results = [reader.rest() for reader in readers]
        self.assertEqual(results, [(b"200", len(copy), hashlib.sha256(copy).hexdigest()) for copy in copies[:2]])

    def test_a_full_temporary_folder_answers_503_with_a_time_to_retry(self):
        full = TemporaryRoom(0)
        # Another program fills the disk while a copy is being written.
        filling = TemporaryRoom(1 << 20, reported=1 << 40)
        self.put(ACCOUNT, zlib_copy(), 1)
        self.put(MAL, os.urandom(MAL_COPY_BYTES), 1)
        self.port = self.serve()
        cases = [
            ("download", full, [(ACCOUNT, "download")]),
            # An upload whose copy finds no room: its body is still read,
            # so that the client gets the reply.
            ("upload", full, [(dict(ACCOUNT, data="A" * (4 << 20)), "upload")]),
            # Downloads that share the copy: none gets a cut reply.
            ("a full disk while copying", filling, [(MAL, "download")] * 4),
        ]
        for name, room, requests in cases:
            with self.subTest(name), mock.patch.object(sync_service, "_temporary_file", room.file), \
                    mock.patch.object(sync_service, "_free_temporary_bytes", room.free):
                replies = []
                threads = [threading.Thread(target=lambda fields=fields, number=number: replies.append(
                    self.post(dict(op=op, **fields), "127.0.0.%d" % (20 + number))))
                    for number, (fields, op) in enumerate(requests)]
                for thread in threads:
                    thread.start()
                for thread in threads:
                    thread.join()
                self.assertEqual([(status, "Retry-After" in headers) for status, _, headers in replies],
                                 [(503, True)] * len(requests))


def zlib_copy():
    return copy_text()[1]


if __name__ == "__main__":
    unittest.main()
