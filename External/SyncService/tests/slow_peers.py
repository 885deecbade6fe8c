"""Slow clients of the built-in server, for its tests and its benchmark.
Each client keeps one connection open from a loopback address of its own
(127.0.0.0/8) and opens another as soon as the server drops or refuses it.
All of them are driven by one thread (SlowCrowd) on non-blocking sockets,
so that hundreds cost the test little; their slowness is theirs, set by
the rate at which they send or take bytes."""

import select
import socket
import ssl
import threading
import time
from urllib.parse import urlencode

# What a "long headers" client sends: a request line, then header lines
# of 16,000 bytes each, as many as a request may have.
_PADDING = b"".join(b"X-Padding-%02d: %s\r\n" % (number, b"p" * 16000) for number in range(90))

HEAD = (b"POST /kvx/sync HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/x-www-form-urlencoded\r\n"
        b"Content-Length: %d\r\n\r\n")


def loopback_address(number):
    """The number-th address of 127.0.0.0/8 after 127.0.0.0 and 127.0.0.1 (no
    two the same for number < 16 million)."""
    number += 2
    return "127.%d.%d.%d" % (number >> 16 & 255, number >> 8 & 255, number & 255)


class SlowPeer:
    """One slow client. kind:
    "line"     sends its request line at rate bytes a second;
    "headers"  sends the request line, then its headers at rate;
    "fields"   sends the head, then the form's fields at rate;
    "body"     sends the head and the account's fields (an upload of
               body_bytes), then the copy at rate;
    "reader"   downloads the account's copy and takes the reply at rate;
    "silent"   connects and sends nothing, not even its TLS handshake;
    "long headers" sends its request line, then long header lines at
               rate, without an account (nor ever a body).
    A rate of 0 stops after the first piece (the request line's first
    bytes, the head, the fields, or the reply's status line)."""

    def __init__(self, kind, source, port, context, account, rate=0.0, body_bytes=1 << 20):
        self.kind = kind
        self.source = source
        self._port = port
        self._context = context
        self.rate = rate
        self.connections = 0  # connections opened
        self.refused = 0  # connections answered 503 at once
        self.held = False  # the first connection got as far as its first piece
        # How long each connection that the server closed lasted from its
        # first piece (from its connection when silent).
        self.lifetimes = []
        fields = urlencode(dict(account, op="download")).encode()
        if kind == "long headers":
            line = HEAD.split(b"\r\n", 1)[0] + b"\r\n"
            self._request = line + _PADDING + b"\r\n"
            self._first = len(line)
        elif kind == "body":
            fields = urlencode(dict(account, op="upload")).encode() + b"&data="
            self._request = HEAD % (len(fields) + body_bytes) + fields + b"A" * body_bytes
            self._first = len(self._request) - body_bytes
        else:
            self._request = HEAD % len(fields) + fields
            self._first = {"line": 4, "headers": self._request.index(b"\r\n") + 2,
                           "fields": self._request.index(b"\r\n\r\n") + 4}.get(kind, len(self._request))
        self._socket = None
        self._open()

    def _open(self):
        self.connections += 1
        self._socket = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        if self.kind == "reader":
            # A small window, so that the server's writes soon wait for it.
            self._socket.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
        self._socket.bind((self.source, 0))
        self._socket.setblocking(False)
        self._socket.connect_ex(("127.0.0.1", self._port))
        self._state = "connecting"
        self._sent = 0
        self._reply = b""
        self._allowance = 0.0
        self._last = time.monotonic()
        self._started = None

    def close(self):
        self._socket.close()

    def _reopen(self, now):
        if self._reply.startswith((b"HTTP/1.1 503", b"HTTP/1.0 503")):
            self.refused += 1
        elif self._started is not None:
            self.lifetimes.append(now - self._started)
        self._socket.close()
        self._open()

    def tick(self, now):
        """Moves the connection on by what the peer's rate allows since
        the last tick; opens another when the server closed it."""
        self._allowance = min(self._allowance + (now - self._last) * self.rate, 1 << 20)
        self._last = now
        try:
            if self._state == "connecting":
                if not select.select([], [self._socket], [], 0)[1]:
                    return
                if self._socket.getsockopt(socket.SOL_SOCKET, socket.SO_ERROR):
                    raise ConnectionRefusedError()
                if self.kind == "silent":
                    self._state = "silent"
                    self._started = now
                    self.held = True
                    return
                self._socket = self._context.wrap_socket(self._socket, do_handshake_on_connect=False)
                self._state = "handshake"
            if self._state == "handshake":
                self._socket.do_handshake()
                self._state = "sending"
            if self._state == "silent":
                if select.select([self._socket], [], [], 0)[0] and not self._socket.recv(1):
                    raise ConnectionResetError()
                return
            self._send(now)
            self._take()
        except (ssl.SSLWantReadError, ssl.SSLWantWriteError, BlockingIOError):
            pass
        except (OSError, ssl.SSLError):
            self._reopen(now)

    def _send(self, now):
        if self._sent < self._first:
            end = self._first
        else:
            end = min(len(self._request), self._sent + int(self._allowance))
        if end > self._sent:
            sent = self._socket.send(self._request[self._sent:end])
            if self._sent >= self._first:
                self._allowance -= sent
            self._sent += sent
        if self._sent >= self._first and self._started is None:
            self._started = now
            self.held = self.held or self.kind != "reader"

    def _take(self):
        if self.kind == "reader" and self._reply.startswith(b"HTTP/"):
            size = int(self._allowance)
        else:
            size = 1 << 16  # the status line, or a refusal
        if size <= 0 or not select.select([self._socket], [], [], 0)[0]:
            return
        piece = self._socket.recv(size)
        if not piece:
            raise ConnectionResetError()
        if len(self._reply) < 64:
            self._reply += piece[:64]
        if self.kind == "reader" and self._reply.startswith(b"HTTP/1.") and b" 200 " in self._reply[:16]:
            self.held = True
            self._allowance -= len(piece)
        elif self._reply.startswith(b"HTTP/"):
            raise ConnectionResetError()  # answered, not with the copy: again


class SlowCrowd:
    """Drives its peers from one thread, a tick at a time, until stopped."""

    def __init__(self, peers, tick_seconds=0.05):
        self.peers = peers
        self._tick = tick_seconds
        self._stop = threading.Event()
        self._ticked = threading.Condition()
        self._thread = threading.Thread(target=self._run)

    def __enter__(self):
        self._thread.start()
        return self

    def __exit__(self, *exc):
        self._stop.set()
        self._thread.join()
        for peer in self.peers:
            peer.close()
        return False

    def _run(self):
        while not self._stop.is_set():
            now = time.monotonic()
            with self._ticked:
                for peer in self.peers:
                    peer.tick(now)
                self._ticked.notify_all()
            self._stop.wait(self._tick)

    def wait_for(self, done, timeout):
        """True once done() is, seen after a tick; False after timeout."""
        with self._ticked:
            return self._ticked.wait_for(done, timeout)

    def wait_until_held(self, timeout):
        """True once every peer got as far as its first piece."""
        return self.wait_for(lambda: all(peer.held for peer in self.peers), timeout)


class PacedUpload(threading.Thread):
    """An honest upload from source: the request's head and the account's
    fields at once, then the copy at rate bytes a second. status is the
    reply's status once run, else None (error says why)."""

    def __init__(self, port, context, source, fields, rate, timeout=60):
        super().__init__()
        self._port = port
        self._context = context
        self._source = source
        self._rate = rate
        self._timeout = timeout
        body = urlencode(fields).encode()
        self._request = HEAD % len(body) + body
        self._first = self._request.index(b"&data=") + len(b"&data=")
        self.status = None
        self.error = None
        self.seconds = None

    def run(self):
        start = time.monotonic()
        raw = connection = socket.socket()
        try:
            raw.bind((self._source, 0))
            raw.settimeout(self._timeout)
            raw.connect(("127.0.0.1", self._port))
            connection = self._context.wrap_socket(raw)
            connection.sendall(self._request[:self._first])
            paced = time.monotonic()
            for offset in range(self._first, len(self._request), 4096):
                connection.sendall(self._request[offset:offset + 4096])
                ahead = (offset + 4096 - self._first) / self._rate - (time.monotonic() - paced)
                if ahead > 0:
                    time.sleep(ahead)
            reply = b""
            for piece in iter(lambda: connection.recv(1 << 16), b""):
                reply += piece
            self.status = int(reply.split(b" ", 2)[1])
        except (OSError, IndexError, ValueError) as error:
            self.error = error
        finally:
            connection.close()
            raw.close()
            self.seconds = time.monotonic() - start
