#!/usr/bin/python3
"""Slow-client benchmark of the synchronisation service's built-in server
(`sync_service.py serve`, as a user starts it, over TLS on loopback, on
SQLite): 300 slow clients from 300 addresses, each opening another
connection as soon as one is dropped or refused (a request line, headers or
the form's fields at a byte a second, or a copy at 3 KiB a second), and
eight downloads of the same account that take their 16 MiB reply at 16 KiB
every 3 s. Meanwhile an honest user from another address downloads and
uploads its copy again and again; the script prints the latencies of its
requests (median and worst) and whether each was answered 200, what the
slow clients got, and the server's peak resident size and threads. Then
1,000 wrong passwords from one address, as fast as they are answered:
how many were checked, how long they took, and how long the right password
from another address took meanwhile.

    /usr/bin/python3 bench/sync-service-slow-clients.py [--clients 300] [--seconds 60]

Debian's interpreter has the modules the service needs (python3-ijson);
another python3 first on the PATH may not.
"""

import argparse
import http.client
import io
import os
import ssl
import subprocess
import sys
import tempfile
import threading
import time
from urllib.parse import urlencode

from sync_service_bench import SERVICE, sync_service  # noqa: E402
from slow_peers import SlowCrowd, SlowPeer, loopback_address  # noqa: E402
from test_sync_service import copy_text  # noqa: E402
from tls_certificate import make_certificate  # noqa: E402

HONEST = {"email": "ann@example.org", "password": "honest"}
SLOW = {"email": "mal@example.org", "password": "slow"}
READER_COPY_BYTES = 16 << 20
# (kind, bytes a second) of the slow clients, in turn.
KINDS = [("line", 1), ("headers", 1), ("fields", 1), ("body", 3 << 10)]


def process_status(pid):
    fields = {}
    with open("/proc/%d/status" % pid) as status:
        for line in status:
            name, _, value = line.partition(":")
            fields[name] = value.strip()
    return fields


class Client:
    """Requests of one address to the served service."""

    def __init__(self, port, source):
        self._port = port
        self._source = source
        self._context = ssl.create_default_context()
        self._context.check_hostname = False
        self._context.verify_mode = ssl.CERT_NONE

    def post(self, fields):
        """The status and the seconds it took (None when the request
        failed, and its error)."""
        start = time.monotonic()
        connection = http.client.HTTPSConnection("127.0.0.1", self._port, timeout=120, context=self._context,
                                                 source_address=(self._source, 0))
        try:
            connection.request("POST", "/kvx/sync", urlencode(fields),
                               {"Content-Type": "application/x-www-form-urlencoded"})
            reply = connection.getresponse()
            reply.read()
            return reply.status, time.monotonic() - start
        except OSError as error:
            return type(error).__name__, time.monotonic() - start
        finally:
            connection.close()


def summary(name, results):
    times = sorted(took for _, took in results)
    statuses = {}
    for status, _ in results:
        statuses[status] = statuses.get(status, 0) + 1
    print("  %-9s %4d requests  median %7.1f ms  worst %7.1f ms  answers %s"
          % (name, len(results), times[len(times) // 2] * 1000, times[-1] * 1000,
             ", ".join("%s: %d" % item for item in sorted(statuses.items(), key=str))), flush=True)


class HonestUser(Client):
    """Ann, who downloads her copy and uploads its next version."""

    def __init__(self, port, source):
        super().__init__(port, source)
        self._version = 1

    def rounds(self, seconds):
        """The results of downloads and uploads, one after the other, for
        seconds."""
        downloads, uploads = [], []
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            downloads.append(self.post(dict(HONEST, op="download")))
            uploads.append(self.post(dict(HONEST, op="upload", data=copy_text(("Animals",), self._version)[0])))
            self._version += uploads[-1][0] == 200
            time.sleep(0.5)
        return downloads, uploads


def guesses(port, count):
    """count wrong passwords from one address, one after another, while
    the right one is sent from another address now and then."""
    guesser, honest = Client(port, "127.0.0.3"), Client(port, "127.0.0.4")
    answers, rights = [], []
    stop = threading.Event()

    def right():
        while not stop.is_set():
            rights.append(honest.post(dict(HONEST, op="download")))
            stop.wait(0.5)

    thread = threading.Thread(target=right)
    thread.start()
    start = time.monotonic()
    try:
        for number in range(count):
            answers.append(guesser.post(dict(HONEST, op="download", password="guess%d" % number)))
    finally:
        stop.set()
        thread.join()
    return answers, time.monotonic() - start, rights


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--clients", type=int, default=300)
    parser.add_argument("--seconds", type=float, default=60)
    parser.add_argument("--guesses", type=int, default=1000)
    arguments = parser.parse_args()
    with tempfile.TemporaryDirectory() as folder:
        key, cert = make_certificate(folder)
        db = os.path.join(folder, "sync.db")
        store = sync_service.Store(db)
        for account in (HONEST, SLOW):
            store.create_account(account["email"], account["password"])
        store.put_copy(SLOW["email"], io.BytesIO(os.urandom(READER_COPY_BYTES)), READER_COPY_BYTES, 1)
        server = subprocess.Popen([sys.executable, os.path.join(SERVICE, "sync_service.py"), "serve", "--db", db,
                                   "--cert", cert, "--key", key], stdout=subprocess.PIPE,
                                  stderr=open(os.path.join(folder, "server.log"), "w"), text=True)
        try:
            port = int(server.stdout.readline().split()[1])
            honest = HonestUser(port, "127.0.0.2")
            print("the honest user alone:", flush=True)
            downloads, uploads = honest.rounds(5)
            summary("download", downloads)
            summary("upload", uploads)
            context = ssl.create_default_context()
            context.check_hostname = False
            context.verify_mode = ssl.CERT_NONE
            peers = [SlowPeer(kind, loopback_address(100 + number), port, context, SLOW, rate)
                     for number, (kind, rate) in zip(range(arguments.clients), KINDS * arguments.clients)]
            peers += [SlowPeer("reader", "127.0.0.20", port, context, SLOW, rate=(16 << 10) / 3)
                      for _ in range(8)]
            started = time.monotonic()
            with SlowCrowd(peers) as crowd:
                held = crowd.wait_until_held(120)
                print("%d slow clients and 8 slow readers: %s after %.1f s" % (
                    arguments.clients, "all in" if held else "not all in", time.monotonic() - started), flush=True)
                downloads, uploads = honest.rounds(arguments.seconds)
                status = process_status(server.pid)
            print("the honest user meanwhile:")
            summary("download", downloads)
            summary("upload", uploads)
            print("slow clients: %d connections in %.0f s, %d answered 503, %d dropped" % (
                sum(peer.connections for peer in peers), time.monotonic() - started,
                sum(peer.refused for peer in peers), sum(len(peer.lifetimes) for peer in peers)))
            print("server: peak resident %d MiB, %s threads" % (int(status["VmHWM"].split()[0]) // 1024, status["Threads"]),
                  flush=True)
            answers, took, rights = guesses(port, arguments.guesses)
            checked = sum(status == 401 for status, _ in answers)
            print("%d wrong passwords from one address in %.1f s: %d checked (401), %d told to wait (429)" % (
                len(answers), took, checked, sum(status == 429 for status, _ in answers)))
            print("the right password from another address meanwhile:")
            summary("download", rights)
        finally:
            server.terminate()
            stopping = time.monotonic()
            server.wait()
            print("server stopped in %.1f s" % (time.monotonic() - stopping))
            server.stdout.close()


if __name__ == "__main__":
    main()
