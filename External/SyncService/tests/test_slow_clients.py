"""The built-in TLS server under slow clients: connections that trickle
their head or body, or send nothing, hold neither a request's turn nor
their thread beyond the server's bounds, while everyone else is answered
at once. The bounds are made short here; every address is on loopback
(127.0.0.0/8), so each slow client can have an address of its own."""

import http.client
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
from test_sync_service import copy_text  # noqa: E402
from tls_certificate import make_certificate  # noqa: E402

HEAD_SECONDS = 2.0
PIECE_SECONDS = 2.0
PER_ADDRESS = 4
# Time a loaded machine may add to a bound before the server acts on it.
SLACK_SECONDS = 3.0
ACCOUNT = {"email": "ann@example.org", "password": "secret"}


class SlowClient:
    """One slow connection from an address of its own: "silent" opens the
    connection and sends nothing, "head" trickles the request's head,
    "body" sends the head whole and trickles the body."""

    def __init__(self, kind, source, port, context):
        body = urlencode(dict(ACCOUNT, op="download")).encode()
        head = (b"POST /kvx/sync HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/x-www-form-urlencoded\r\n"
                b"Content-Length: %d\r\n\r\n" % len(body))
        self.kind = kind
        self.closed_at = None
        self.socket = socket.create_connection(("127.0.0.1", port), source_address=(source, 0))
        # The server's bound starts when it accepts: no later than this.
        self.opened_at = time.monotonic()
        if kind != "silent":
            self.socket = context.wrap_socket(self.socket)
        if kind == "body":
            self.socket.sendall(head)
            self.opened_at = time.monotonic()
        self.socket.setblocking(False)
        self._trickle = head + body if kind == "head" else body

    def tick(self, now):
        """Notes whether the server closed the connection; else sends one
        more byte."""
        if self.closed_at is not None:
            return
        try:
            if select.select([self.socket], [], [], 0)[0] and not self.socket.recv(1):
                raise ConnectionResetError()
            if self.kind != "silent" and self._trickle:
                self.socket.send(self._trickle[:1])
                self._trickle = self._trickle[1:]
        except (ssl.SSLWantReadError, ssl.SSLWantWriteError):
            pass  # a session ticket, or a full buffer
        except OSError:
            self.closed_at = now
            self.socket.close()


class SlowClientTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        store = sync_service.Store(os.path.join(self.folder.name, "service.db"))
        self.assertTrue(store.create_account(ACCOUNT["email"], ACCOUNT["password"]))
        key, cert = make_certificate(self.folder.name)
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(cert, key)
        self.server = sync_service.TlsServer(("127.0.0.1", 0), context, head_seconds=HEAD_SECONDS,
                                             piece_seconds=PIECE_SECONDS, per_address=PER_ADDRESS)
        self.server.set_app(sync_service.make_app(store))
        self.port = self.server.server_address[1]
        self.serving = threading.Thread(target=self.server.serve_forever)
        self.serving.start()
        self.context = ssl.create_default_context()
        self.context.check_hostname = False
        self.context.verify_mode = ssl.CERT_NONE

    def tearDown(self):
        self.server.shutdown()
        self.serving.join()
        self.server.server_close()
        self.folder.cleanup()

    def post(self, fields, source="127.0.0.2"):
        """The status and body of a request answered within 5 s."""
        connection = http.client.HTTPSConnection("127.0.0.1", self.port, timeout=5, context=self.context,
                                                 source_address=(source, 0))
        try:
            connection.request("POST", "/kvx/sync", urlencode(fields),
                               {"Content-Type": "application/x-www-form-urlencoded"})
            reply = connection.getresponse()
            return reply.status, reply.read()
        finally:
            connection.close()

    def test_slow_clients_are_dropped_in_their_bounds_and_block_nobody(self):
        kinds = ["body"] * 40 + ["head"] * 4 + ["silent"] * 4
        clients = [SlowClient(kind, "127.0.0.%d" % (10 + number), self.port, self.context)
                   for number, kind in enumerate(kinds)]
        stop = threading.Event()

        def trickle():
            while not stop.is_set() and any(client.closed_at is None for client in clients):
                now = time.monotonic()
                for client in clients:
                    client.tick(now)
                stop.wait(0.25)

        trickling = threading.Thread(target=trickle)
        trickling.start()
        try:
            # Everyone else is answered at once, by the service as it is.
            data, deflated = copy_text()
            self.assertEqual(self.post(dict(ACCOUNT, op="upload", data=data)), (200, b"OK\n"))
            self.assertEqual(self.post(dict(ACCOUNT, op="download")), (200, deflated))
            trickling.join(max(HEAD_SECONDS, PIECE_SECONDS) + SLACK_SECONDS + 1)
        finally:
            stop.set()
            trickling.join()
            for client in clients:
                client.socket.close()
        for number, client in enumerate(clients):
            with self.subTest(client=number, kind=client.kind):
                self.assertIsNotNone(client.closed_at, "still open")
                bound = PIECE_SECONDS if client.kind == "body" else HEAD_SECONDS
                self.assertGreaterEqual(client.closed_at - client.opened_at, bound - 0.3)
                self.assertLessEqual(client.closed_at - client.opened_at, bound + SLACK_SECONDS)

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


if __name__ == "__main__":
    unittest.main()
