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

Then three more, each with the honest user's requests timed meanwhile:
- clients without an account from 17 addresses, 16 connections each
  (272 for the server's 256 places), that send long header lines at
  64 KiB a second and reconnect at once, while the honest user uploads a
  600 KiB copy at 30 KiB a second;
- 1,000 addresses that each send wrong passwords one after another, as
  fast as they are answered (--guessers);
- one account that downloads its 100 MiB copy again and again on four
  connections, while 64 slow readers of it (16 KiB every 3 s) hold on
  and its copy gets a new version every 10 s; with the most room that
  the server's download copies held in its TMPDIR at once.

    /usr/bin/python3 bench/sync-service-slow-clients.py [--clients 300] [--seconds 60] [--only guessers]

(--only guessers: the honest user alone, then the 1,000 guessing addresses
only.)

Debian's interpreter has the modules the service needs (python3-ijson);
another python3 first on the PATH may not.
"""

import argparse
import http.client
import io
import multiprocessing
import os
import ssl
import subprocess
import sys
import tempfile
import threading
import time
from urllib.parse import urlencode

from sync_service_bench import SERVICE, sync_service  # noqa: E402
from slow_peers import PacedUpload, SlowCrowd, SlowPeer, loopback_address  # noqa: E402
from test_sync_service import copy_text  # noqa: E402
import secrets  # noqa: E402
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

    def version(self):
        """The version of the next upload."""
        return self._version

    def uploaded(self, status):
        self._version += status == 200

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


class TemporaryRoom(threading.Thread):
    """Watches the temporary files that a process holds open in folder
    (gone from the folder, as the service's are): the most bytes and files
    at once."""

    def __init__(self, pid, folder):
        super().__init__(daemon=True)
        self._pid = pid
        self._folder = folder
        self._done = threading.Event()
        self.most_bytes = self.most_files = 0

    def run(self):
        while not self._done.wait(0.1):
            total = files = 0
            fds = "/proc/%d/fd" % self._pid
            for fd in os.listdir(fds):
                try:
                    if os.readlink(os.path.join(fds, fd)).startswith(self._folder):
                        total += os.stat(os.path.join(fds, fd)).st_size
                        files += 1
                except OSError:
                    pass
            self.most_bytes = max(self.most_bytes, total)
            self.most_files = max(self.most_files, files)

    def stop(self):
        self._done.set()
        self.join()


class CrowdProcess:
    """Slow clients (make_peers()) driven from a process of their own, so
    that the honest user's requests do not wait for them here. ready is
    True once ready(peers) was (within 120 s); stats, once it ended, the
    crowd's connections, refusals (503) and places lost."""

    def __init__(self, make_peers, ready=lambda peers: True, tick_seconds=0.05):
        self._pipe, child = multiprocessing.Pipe()
        self._process = multiprocessing.get_context("fork").Process(
            target=self._run, args=(child, make_peers, ready, tick_seconds))

    def __enter__(self):
        self._process.start()
        self.ready = self._pipe.recv()
        return self

    def __exit__(self, *exc):
        self._pipe.send("stop")
        self.stats = self._pipe.recv()
        self._process.join()
        return False

    @staticmethod
    def _run(pipe, make_peers, ready, tick_seconds):
        peers = make_peers()
        with SlowCrowd(peers, tick_seconds) as crowd:
            pipe.send(crowd.wait_for(lambda: ready(peers), 120))
            pipe.recv()
        pipe.send({"connections": sum(peer.connections for peer in peers),
                   "refused": sum(peer.refused for peer in peers),
                   "dropped": sum(len(peer.lifetimes) for peer in peers)})


def during(honest, seconds, work):
    """The honest user's rounds for seconds while work() runs."""
    result = {}
    thread = threading.Thread(target=lambda: result.update(rounds=honest.rounds(seconds)))
    thread.start()
    try:
        work()
    finally:
        thread.join()
    return result["rounds"]


def crowd_without_account(port, context, honest):
    """An honest upload at a modest pace among clients without an account
    that keep places by sending long headers fast."""
    data, _ = copy_text([secrets.token_hex(56) for _ in range(6400)], honest.version())
    with CrowdProcess(lambda: [SlowPeer("long headers", loopback_address(2000 + address), port, context, {},
                                        rate=64 << 10) for address in range(17) for _ in range(16)],
                      lambda peers: sum(peer.held for peer in peers) >= 250) as crowd:
        upload = PacedUpload(port, context, "127.0.0.2", dict(HONEST, op="upload", data=data), rate=30 << 10,
                             timeout=120)
        upload.start()
        upload.join()
        download = honest.post(dict(HONEST, op="download"))
    honest.uploaded(upload.status)
    print("17 addresses without an account, 272 connections (%s): a %d KiB upload at 30 KiB/s answered %s in %.1f s"
          " (%s), a download after it %s in %.0f ms; the crowd: %d connections, %d places lost, %d answered 503" % (
              "all in" if crowd.ready else "not all in", len(data) >> 10, upload.status, upload.seconds,
              upload.error or "no error", download[0], download[1] * 1000, crowd.stats["connections"],
              crowd.stats["dropped"], crowd.stats["refused"]), flush=True)


def many_guessers(port, context, honest, count, seconds):
    """Wrong passwords from many addresses, each guessing one after
    another, as fast as it is answered."""
    with CrowdProcess(lambda: [SlowPeer("fields", loopback_address(5000 + number), port, context,
                                        dict(HONEST, password="guess%d" % number), rate=1 << 30)
                               for number in range(count)], tick_seconds=0.01) as crowd:
        downloads, uploads = during(honest, seconds, lambda: time.sleep(seconds))
    print("%d addresses guessing for %.0f s (%d connections, %d answered 503); the honest user meanwhile:" % (
        count, seconds, crowd.stats["connections"], crowd.stats["refused"]))
    summary("download", downloads)
    summary("upload", uploads)


def copies_of_one_account(port, context, honest, store, server_pid, folder, seconds):
    """Item: one account's downloads, again and again and slowly, of a
    100 MiB copy that changes."""
    size = 100 << 20
    refetches = []
    stop = threading.Event()

    def refetch(number):
        client = Client(port, "127.0.0.%d" % (30 + number))
        while not stop.is_set():
            refetches.append(client.post(dict(SLOW, op="download")))

    def work():
        version = 1
        threads = [threading.Thread(target=refetch, args=(number,)) for number in range(4)]
        for thread in threads:
            thread.start()
        # The re-fetchers have signed in once before the readers come.
        while len(refetches) < len(threads):
            time.sleep(0.1)
        with CrowdProcess(lambda: [SlowPeer("reader", "127.0.0.%d" % (40 + number % 4), port, context, SLOW,
                                            rate=(16 << 10) / 3) for number in range(64)]) as readers:
            end = time.monotonic() + seconds
            while time.monotonic() < end:
                stop.wait(min(10, max(end - time.monotonic(), 0)))
                if time.monotonic() < end:
                    version += 1
                    store.put_copy(SLOW["email"], io.BytesIO(os.urandom(size)), size, version)
            stop.set()
            for thread in threads:
                thread.join()
        return readers

    store.put_copy(SLOW["email"], io.BytesIO(os.urandom(size)), size, 1)
    room = TemporaryRoom(server_pid, folder)
    room.start()
    readers = []
    try:
        downloads, uploads = during(honest, seconds, lambda: readers.append(work()))
    finally:
        room.stop()
    per_minute = len(refetches) * 60 / seconds
    print("one account's 100 MiB copy fetched %.0f times a minute on 4 connections (%s), 64 slow readers "
          "(answered 503 %d times), a new version every 10 s; its copies held at most %d MiB in %d files; "
          "the honest user meanwhile:" % (
              per_minute, ", ".join("%s: %d" % (status, sum(result[0] == status for result in refetches))
                                    for status in sorted({result[0] for result in refetches}, key=str)),
              readers[0].stats["refused"], room.most_bytes >> 20, room.most_files))
    summary("download", downloads)
    summary("upload", uploads)


def slow_crowd(port, context, honest, arguments, server_pid):
    """The slow clients and slow readers, then the wrong passwords from
    one address, then the clients without an account."""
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
        status = process_status(server_pid)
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
    crowd_without_account(port, context, honest)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--clients", type=int, default=300)
    parser.add_argument("--seconds", type=float, default=60)
    parser.add_argument("--guesses", type=int, default=1000)
    parser.add_argument("--guessers", type=int, default=1000)
    parser.add_argument("--service", default=os.path.join(SERVICE, "sync_service.py"),
                        help="the service's script to serve (another revision of it, to compare)")
    parser.add_argument("--part-seconds", type=float, default=30,
                        help="how long the many guessers and the one account's copies go on")
    parser.add_argument("--only", choices=["guessers"], help="run only that part (after the honest user alone)")
    arguments = parser.parse_args()
    with tempfile.TemporaryDirectory() as folder:
        key, cert = make_certificate(folder)
        db = os.path.join(folder, "sync.db")
        store = sync_service.Store(db)
        for account in (HONEST, SLOW):
            store.create_account(account["email"], account["password"])
        store.put_copy(SLOW["email"], io.BytesIO(os.urandom(READER_COPY_BYTES)), READER_COPY_BYTES, 1)
        temporary = os.path.join(folder, "tmp")
        os.mkdir(temporary)
        server = subprocess.Popen([sys.executable, arguments.service, "serve", "--db", db,
                                   "--cert", cert, "--key", key], stdout=subprocess.PIPE,
                                  stderr=open(os.path.join(folder, "server.log"), "w"), text=True,
                                  env=dict(os.environ, TMPDIR=temporary))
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
            if arguments.only is None:
                slow_crowd(port, context, honest, arguments, server.pid)
            many_guessers(port, context, honest, arguments.guessers, arguments.part_seconds)
            if arguments.only is None:
                copies_of_one_account(port, context, honest, store, server.pid, temporary, arguments.part_seconds)
        finally:
            server.terminate()
            stopping = time.monotonic()
            server.wait()
            print("server stopped in %.1f s" % (time.monotonic() - stopping))
            server.stdout.close()


if __name__ == "__main__":
    main()
