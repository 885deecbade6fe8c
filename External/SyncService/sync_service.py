#!/usr/bin/python3
"""The synchronisation service: one stored copy of vocabulary lists per
online account, reached by the database component over HTTPS.

A WSGI application on the Python standard library and the JSON stream
reader ijson (``application``, or ``make_app(store)``); any WSGI server can
host it. The database (a SQLite file, or a PostgreSQL URL
postgresql://...) is named by the environment variable KVX_SYNC_DB for
``application``.

Commands:
  sync_service.py create-account --db FILE|URL --email ADDRESS
      reads the password from the first line of standard input
  sync_service.py serve --db FILE|URL --cert CHAIN.pem --key KEY.pem
                        [--host 127.0.0.1] [--port 0]
      serves over TLS; prints "PORT <number>" on standard output once it
      accepts connections

The protocol is described in README.md beside this file.
"""

import argparse
import base64
import bisect
import collections
import contextlib
import ctypes
import datetime
import errno
import hashlib
import hmac
import io
import itertools
import math
import os
import re
import secrets
import signal
import socket
import sqlite3
import ssl
import sys
import tempfile
import threading
import _thread
import time
import zlib
from urllib.parse import unquote_to_bytes
from wsgiref.simple_server import ServerHandler, WSGIRequestHandler, WSGIServer

import ijson

COPY_FORMAT = 2
# A request body larger than this is refused unread.
MAX_BODY_BYTES = 256 * 1024 * 1024
# A copy that inflates beyond this is refused, as soon as it does.
MAX_COPY_BYTES = 512 * 1024 * 1024
# What a copy may hold: lists (with removed ones), entries (with removed
# ones) of all lists together, languages, meaning types, and characters
# in one text.
MAX_LISTS = 10000
MAX_ENTRIES = 250000
MAX_LANGUAGES = 1000
MAX_TYPES = 1000
MAX_TEXT_CHARS = 4096
# The longest run of the copy's JSON text without a quote, comma, colon or
# bracket: no text of MAX_TEXT_CHARS characters, escaped, is longer.
MAX_TOKEN_BYTES = 64 * 1024
# The longest value of the op, email and password fields.
MAX_FIELD_BYTES = 4096
# The body is read, and a reply written, in pieces of this size.
PIECE_BYTES = 64 * 1024
# A copy goes to and comes from PostgreSQL in pieces of this size.
STORE_PIECE_BYTES = 256 * 1024
# The rest of a refused request's body that is read (and dropped) so that
# the client sees the reply; a longer rest is not read.
DRAIN_BYTES = 1024 * 1024
# Requests worked on at once by one application object; the others wait
# this long for their turn, then get 503.
REQUESTS_AT_ONCE = 8
BUSY_WAIT_SECONDS = 30
# Password checks (16 MiB of memory each) have places of their own, beside
# the turns: CHECKS_AT_ONCE in all, of which at most STRANGER_CHECKS_AT_ONCE
# for tries that are not of an account signed in from the same address
# within KNOWN_SECONDS, and of those at most SUSPECT_CHECKS_AT_ONCE from
# addresses with failed logins. Tries of signed-in accounts go first; at
# most CHECKS_WAITING tries from addresses with failed logins wait for a
# place, more get 503 at once.
CHECKS_AT_ONCE = 8
STRANGER_CHECKS_AT_ONCE = 2
SUSPECT_CHECKS_AT_ONCE = 1
CHECKS_WAITING = 16
KNOWN_SECONDS = 24 * 60 * 60
# Downloads are answered from copies in temporary files (TMPDIR), one for
# each version of an account, shared by its replies: at most
# COPIES_AT_ONCE are being written at once, an account holds at most
# COPIES_PER_ACCOUNT, and a copy is made only while TMPDIR keeps
# COPY_RESERVE_BYTES free beside it (room for an upload); else 503.
COPIES_AT_ONCE = 4
COPIES_PER_ACCOUNT = 2
COPY_RESERVE_BYTES = 256 * 1024 * 1024
# PostgreSQL connections of a process: for the turns, the copies being
# written and the password checks; more wait for one.
POOL_CONNECTIONS = REQUESTS_AT_ONCE + COPIES_AT_ONCE + STRANGER_CHECKS_AT_ONCE
# Connections the built-in server serves at once. Past them a new
# connection takes the place of another: of one that has not signed in and
# waits for its client (none younger than DROP_GRACE_SECONDS) or for its
# password check, the slowest first, then of a signed-in one slower than
# MODEST_RATE; else it is answered 503 at once
# (at most REFUSALS_AT_ONCE at a time, each with REFUSAL_SECONDS for its
# handshake and head; more are closed at once). An address
# whose connection was dropped so takes nobody's place for DROPPED_SECONDS
# (the last DROPPED_RECORDS such addresses are kept), unless an account
# signed in from it lately and it has not failed a login since: a
# connection from such an address takes the place of one from another
# address that has not signed in, without the grace. Connections from one
# address beyond their own limit are closed at once. The listening queue
# holds LISTEN_BACKLOG connections that the server has yet to take.
CONNECTIONS_AT_ONCE = 256
CONNECTIONS_PER_ADDRESS = 16
REFUSALS_AT_ONCE = 16
REFUSAL_SECONDS = 2
DROP_GRACE_SECONDS = 1
DROPPED_SECONDS = 60
DROPPED_RECORDS = 4096
# A signed-in connection that moves at least this many bytes a second
# while it waits for its client is never dropped for a newcomer.
MODEST_RATE = 16 * 1024
LISTEN_BACKLOG = 1024
# Failed logins at the built-in server: an address may fail this many
# times, and this many for one account, before each further failure makes
# it wait before its next try there (1 s, doubling up to the most); a try
# during the wait is refused (429) unchecked. A record is forgotten this
# long after its last failure, and at most LOGIN_RECORDS of each kind are
# kept (the oldest go first).
LOGIN_FREE_PER_ADDRESS = 20
LOGIN_FREE_PER_ACCOUNT = 5
LOGIN_MAX_WAIT_SECONDS = 60
LOGIN_FORGET_SECONDS = 15 * 60
LOGIN_RECORDS = 10000
# scrypt cost: 16 MiB of memory per check.
SCRYPT_N = 1 << 14
SCRYPT_R = 8
SCRYPT_P = 1
SCRYPT_LENGTH = 32
SALT_BYTES = 16
# The built-in server drops a connection whose TLS handshake, request line
# and headers have not all arrived this long after it was accepted, and one
# that takes longer than PIECE_SECONDS for a piece of the body (a read of at
# most PIECE_BYTES) or of the reply.
HEAD_SECONDS = 10
PIECE_SECONDS = 30
# How long `serve` lets a thread run Python before another may: short, so
# that its accepting thread, among hundreds of connections' threads, takes
# each newcomer soon.
SWITCH_SECONDS = 0.0005

_SCHEMA = """
CREATE TABLE IF NOT EXISTS account (
    email TEXT PRIMARY KEY,
    salt BLOB NOT NULL,
    n INTEGER NOT NULL,
    r INTEGER NOT NULL,
    p INTEGER NOT NULL,
    hash BLOB NOT NULL
);
CREATE TABLE IF NOT EXISTS copy (
    email TEXT PRIMARY KEY REFERENCES account(email) ON DELETE CASCADE,
    version INTEGER NOT NULL DEFAULT 0,
    data BLOB NOT NULL
);
"""
# The copy is the last column of its row: SQLite then makes room for a new
# copy (zeroblob) without making its zeros in memory, which it must do when
# bytes of another column follow them.
_COPY_LAST = """
CREATE TABLE copy_moved (
    email TEXT PRIMARY KEY REFERENCES account(email) ON DELETE CASCADE,
    version INTEGER NOT NULL DEFAULT 0,
    data BLOB NOT NULL
);
INSERT INTO copy_moved(email, version, data) SELECT email, version, data FROM copy;
DROP TABLE copy;
ALTER TABLE copy_moved RENAME TO copy;
"""

_DATE = re.compile(r"([0-9]{4}-[0-9]{2}-[0-9]{2})?")
_STAMP = re.compile(r"[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}(\.[0-9]{1,9})?Z")
_GUID = re.compile(r"[0-9A-Za-z-]{1,64}")
_BASE64URL = re.compile(rb"[A-Za-z0-9_-]*")


def account_key(email):
    """The key of an account: the address without surrounding blanks, in
    lower case."""
    return email.strip().lower()


def _hash(password, salt, n, r, p):
    return hashlib.scrypt(password.encode("utf-8"), salt=salt, n=n, r=r, p=p,
                          maxmem=64 * 1024 * 1024, dklen=SCRYPT_LENGTH)


# glibc's mallopt parameter: the size from which a block is mapped from
# the system on its own and given back when freed.
_M_MMAP_THRESHOLD = -3


def _give_back_large_blocks():
    """Has the C allocator (glibc's) map blocks of 1 MiB and more from the
    system and give them back when freed. By default it does so only until
    it sees such a block freed; then a password check's 16 MiB (scrypt)
    stays with the memory pool of each thread that made one, and many
    connections' threads keep hundreds of megabytes."""
    try:
        mallopt = ctypes.CDLL(None).mallopt
    except (OSError, AttributeError):
        return
    mallopt(_M_MMAP_THRESHOLD, 1 << 20)


class _Accounts:
    """The accounts of a store: made with a scrypt hash of the password,
    checked at the same cost whether the address is known or not. A store
    gives _insert_account and _find_account."""

    def __init__(self):
        # A hash for unknown addresses, so that they cost the same check.
        self._dummy_salt = secrets.token_bytes(SALT_BYTES)

    def create_account(self, email, password):
        """False when the address is empty or has an account already."""
        key = account_key(email)
        if not key or not password:
            return False
        salt = secrets.token_bytes(SALT_BYTES)
        digest = _hash(password, salt, SCRYPT_N, SCRYPT_R, SCRYPT_P)
        return self._insert_account((key, salt, SCRYPT_N, SCRYPT_R, SCRYPT_P, digest))

    def check(self, email, password):
        """The account key when the address and password match, else None."""
        key = account_key(email)
        row = self._find_account(key)
        if row is None:
            _hash(password, self._dummy_salt, SCRYPT_N, SCRYPT_R, SCRYPT_P)
            return None
        salt, n, r, p, stored = row
        return key if hmac.compare_digest(_hash(password, bytes(salt), n, r, p), bytes(stored)) else None


class Store(_Accounts):
    """Accounts and their copies in one SQLite file. Each request opens a
    connection of its own; a stored copy is replaced in one transaction."""

    def __init__(self, path):
        super().__init__()
        self.path = path
        with self._connect() as connection:
            connection.executescript(_SCHEMA)
            # Files of before: without the version, or with the copy before
            # it. One process moves them on, the others then find it done.
            connection.execute("BEGIN IMMEDIATE")
            try:
                columns = [row[1] for row in connection.execute("PRAGMA table_info(copy)")]
                if "version" not in columns:
                    connection.execute("ALTER TABLE copy ADD COLUMN version INTEGER NOT NULL DEFAULT 0")
                    columns.append("version")
                if columns[-1] != "data":
                    for statement in _COPY_LAST.split(";"):
                        if statement.strip():
                            connection.execute(statement)
                connection.execute("COMMIT")
            except BaseException:
                connection.execute("ROLLBACK")
                raise

    def _connect(self):
        connection = sqlite3.connect(self.path, timeout=60, isolation_level=None)
        connection.execute("PRAGMA journal_mode = WAL")
        connection.execute("PRAGMA foreign_keys = ON")
        connection.execute("PRAGMA synchronous = FULL")
        return _Closing(connection)

    def _insert_account(self, row):
        with self._connect() as connection:
            try:
                connection.execute("INSERT INTO account(email, salt, n, r, p, hash) VALUES (?, ?, ?, ?, ?, ?)", row)
            except sqlite3.IntegrityError:
                return False
        return True

    def _find_account(self, key):
        with self._connect() as connection:
            return connection.execute("SELECT salt, n, r, p, hash FROM account WHERE email = ?", (key,)).fetchone()

    def put_copy(self, key, source, size, version):
        """Stores the size bytes of the file source as the account's copy,
        its next version: False, storing nothing, when the stored copy is
        not the one before it. The bytes go to the file piece by piece."""
        with self._connect() as connection:
            connection.execute("BEGIN IMMEDIATE")
            try:
                row = connection.execute("SELECT version FROM copy WHERE email = ?", (key,)).fetchone()
                if (row[0] if row else 0) != version - 1:
                    connection.execute("ROLLBACK")
                    return False
                connection.execute("INSERT OR REPLACE INTO copy(email, data, version) VALUES (?, zeroblob(?), ?)",
                                   (key, size, version))
                rowid = connection.execute("SELECT rowid FROM copy WHERE email = ?", (key,)).fetchone()[0]
                with connection.blobopen("copy", "data", rowid) as blob:
                    for piece in iter(lambda: source.read(PIECE_BYTES), b""):
                        blob.write(piece)
                connection.execute("COMMIT")
            except BaseException:
                if connection.in_transaction:
                    connection.execute("ROLLBACK")
                raise
        return True

    def open_copy(self, key):
        """The version and size of the account's stored copy (0 and 0 when
        it has none) and its bytes as pieces (_StoredPieces), read from the
        file as they are taken."""
        connection = self._connect().connection
        try:
            connection.execute("BEGIN")
            row = connection.execute("SELECT rowid, version, length(data) FROM copy WHERE email = ?",
                                     (key,)).fetchone()
            if row is None:
                connection.close()
                return 0, 0, _StoredPieces(lambda: b"", None)
            blob = connection.blobopen("copy", "data", row[0], readonly=True)
        except BaseException:
            connection.close()
            raise

        def close():
            try:
                blob.close()
            finally:
                connection.close()

        return row[1], row[2], _StoredPieces(lambda: blob.read(PIECE_BYTES), close)


class _StoredPieces:
    """The pieces of a stored copy, each read when it is taken, until an
    empty one; close() (also before the end) frees what the read holds."""

    def __init__(self, read, close):
        self._read = read
        self._close = close

    def __iter__(self):
        return self

    def __next__(self):
        piece = self._read() if self._close else b""
        if not piece:
            self.close()
            raise StopIteration
        return piece

    def close(self):
        close, self._close = self._close, None
        if close:
            close()


class PostgresStore(_Accounts):
    """Accounts and their copies in a PostgreSQL database (a libpq URL), in
    the same tables as the SQLite store, so that several service processes
    on several hosts can share them. Each process keeps a pool of
    connections; an upload stores the next version in one statement, or
    nothing."""

    _SCHEMA = """
    CREATE TABLE IF NOT EXISTS account (
        email TEXT PRIMARY KEY,
        salt BYTEA NOT NULL,
        n INTEGER NOT NULL,
        r INTEGER NOT NULL,
        p INTEGER NOT NULL,
        hash BYTEA NOT NULL
    );
    CREATE TABLE IF NOT EXISTS copy (
        email TEXT PRIMARY KEY REFERENCES account(email) ON DELETE CASCADE,
        data BYTEA NOT NULL,
        version BIGINT NOT NULL DEFAULT 0
    );
    """

    def __init__(self, url):
        super().__init__()
        import psycopg2
        self._errors = psycopg2
        self._url = url
        self._pool = None
        self._pool_pid = None
        self._pool_lock = threading.Lock()
        with self._connection() as cursor:
            # One process at a time makes the tables.
            cursor.execute("SELECT pg_advisory_xact_lock(4931)")
            cursor.execute(self._SCHEMA)
            # Copies are stored uncompressed (they come deflated), so that
            # a piece of one is read without inflating all before it.
            cursor.execute("SELECT attstorage FROM pg_attribute WHERE attrelid = 'copy'::regclass"
                           " AND attname = 'data'")
            if cursor.fetchone()[0] != "e":
                cursor.execute("ALTER TABLE copy ALTER COLUMN data SET STORAGE EXTERNAL")

    def _pool_of_process(self):
        with self._pool_lock:
            # A pool made before a fork (a WSGI server's workers) is not
            # shared: each process makes its own.
            if self._pool is None or self._pool_pid != os.getpid():
                self._pool = _WaitingPool(self._url, POOL_CONNECTIONS)
                self._pool_pid = os.getpid()
            return self._pool

    def _connection(self):
        return _PooledTransaction(self._pool_of_process())

    def _insert_account(self, row):
        try:
            with self._connection() as cursor:
                cursor.execute("INSERT INTO account(email, salt, n, r, p, hash) VALUES (%s, %s, %s, %s, %s, %s)",
                               row)
        except self._errors.IntegrityError:
            return False
        return True

    def _find_account(self, key):
        with self._connection() as cursor:
            cursor.execute("SELECT salt, n, r, p, hash FROM account WHERE email = %s", (key,))
            return cursor.fetchone()

    def put_copy(self, key, source, size, version):
        """As Store.put_copy. The bytes go to the database in pieces of
        STORE_PIECE_BYTES, into a table of the transaction, and are
        gathered there into the copy by the one statement that stores
        it."""
        gathered = "(SELECT coalesce(string_agg(bytes, ''::bytea ORDER BY number), ''::bytea) FROM copy_piece)"
        with self._connection() as cursor:
            cursor.execute("CREATE TEMPORARY TABLE copy_piece (number INTEGER PRIMARY KEY, bytes BYTEA NOT NULL)"
                           " ON COMMIT DROP")
            for number, piece in enumerate(iter(lambda: source.read(STORE_PIECE_BYTES), b"")):
                cursor.execute("INSERT INTO copy_piece(number, bytes) VALUES (%s, %s)", (number, piece))
            if version == 1:
                cursor.execute("INSERT INTO copy(email, data, version) VALUES (%s, " + gathered + ", 1)"
                               " ON CONFLICT (email) DO UPDATE SET data = EXCLUDED.data, version = 1"
                               " WHERE copy.version = 0", (key,))
            else:
                cursor.execute("UPDATE copy SET data = " + gathered + ", version = %s"
                               " WHERE email = %s AND version = %s", (version, key, version - 1))
            return cursor.rowcount == 1

    def open_copy(self, key):
        """As Store.open_copy. The pieces come from one snapshot of the
        database, STORE_PIECE_BYTES at a time, each read when it is
        needed; the connection stays taken until the pieces are closed."""
        pool = self._pool_of_process()
        connection = pool.getconn()

        def close():
            try:
                connection.rollback()
            finally:
                pool.putconn(connection, close=bool(connection.closed))

        try:
            cursor = connection.cursor()
            cursor.execute("SET TRANSACTION ISOLATION LEVEL REPEATABLE READ, READ ONLY")
            cursor.execute("SELECT version, length(data) FROM copy WHERE email = %s", (key,))
            row = cursor.fetchone()
        except BaseException:
            pool.putconn(connection, close=True)
            raise
        if row is None:
            close()
            return 0, 0, _StoredPieces(lambda: b"", None)
        version, size = row
        state = {"offset": 0, "held": b""}

        def read():
            if not state["held"] and state["offset"] < size:
                cursor.execute("SELECT substring(data FROM %s FOR %s) FROM copy WHERE email = %s",
                               (state["offset"] + 1, STORE_PIECE_BYTES, key))
                state["held"] = memoryview(bytes(cursor.fetchone()[0]))
                state["offset"] += len(state["held"])
            piece, state["held"] = state["held"][:PIECE_BYTES], state["held"][PIECE_BYTES:]
            return bytes(piece)

        return version, size, _StoredPieces(read, close)


class _WaitingPool:
    """A pool of at most size connections to a PostgreSQL database; a
    thread that finds them all taken waits for one (up to
    BUSY_WAIT_SECONDS, then _Busy). A thread holds at most one at a time."""

    def __init__(self, url, size):
        import psycopg2.pool
        self._pool = psycopg2.pool.ThreadedConnectionPool(1, size, url)
        self._free = threading.BoundedSemaphore(size)

    def getconn(self):
        if not self._free.acquire(timeout=BUSY_WAIT_SECONDS):
            raise _Busy()
        try:
            return self._pool.getconn()
        except BaseException:
            self._free.release()
            raise

    def putconn(self, connection, close=False):
        try:
            self._pool.putconn(connection, close=close)
        finally:
            self._free.release()


class _PooledTransaction:
    """A cursor of a pooled connection for one transaction: committed when
    the block ends, rolled back when it fails; the connection goes back to
    the pool (closed when it broke)."""

    def __init__(self, pool):
        self._pool = pool

    def __enter__(self):
        self._connection = self._pool.getconn()
        self._cursor = self._connection.cursor()
        return self._cursor

    def __exit__(self, kind, *exc):
        broken = False
        try:
            self._cursor.close()
            if kind is None:
                self._connection.commit()
            else:
                self._connection.rollback()
        except Exception:
            broken = True
            raise
        finally:
            self._pool.putconn(self._connection, close=broken or bool(self._connection.closed))
        return False


def open_store(target):
    """The store of a database: a PostgreSQL URL (postgresql://...), else
    the path of a SQLite file."""
    if target.startswith(("postgresql://", "postgres://")):
        return PostgresStore(target)
    return Store(target)


class _Closing:
    def __init__(self, connection):
        self.connection = connection

    def __enter__(self):
        return self.connection

    def __exit__(self, *exc):
        self.connection.close()
        return False


class Malformed(Exception):
    """A request or copy that the service refuses with 400."""


class _InflatingReader:
    """A file-like reader of the inflated copy from the spooled deflated
    bytes: it never holds more than one piece of output, and fails once the
    output passes MAX_COPY_BYTES or the stream is not one whole zlib
    stream."""

    def __init__(self, spool):
        self._spool = spool
        self._inflater = zlib.decompressobj()
        self.inflated = 0
        self.surrogates = _TextScan()

    def read(self, size=-1):
        if size == 0:
            return b""
        size = 1 << 16 if size is None or size < 0 else min(size, 1 << 20)
        while True:
            if self._inflater.unconsumed_tail:
                source = self._inflater.unconsumed_tail
            else:
                source = self._spool.read(1 << 16)
                if not source:
                    if not self._inflater.eof:
                        raise Malformed("the copy's stream is cut short")
                    return b""
                if self._inflater.eof:
                    raise Malformed("bytes after the copy's stream")
            try:
                piece = self._inflater.decompress(source, size)
            except zlib.error as error:
                raise Malformed("the copy is not deflated") from error
            if self._inflater.unused_data:
                raise Malformed("bytes after the copy's stream")
            self.inflated += len(piece)
            if self.inflated > MAX_COPY_BYTES:
                raise Malformed("the copy inflates beyond its limit")
            if piece:
                self.surrogates.scan(piece)
                return piece


class _TextScan:
    """Looks at the inflated text piece by piece before the JSON reader
    does: refuses a run of more than MAX_TOKEN_BYTES without a quote,
    comma, colon or bracket (no text of a copy is that long, and the reader
    would keep the whole run in memory), and an escaped high surrogate
    ("\\ud800") that no escaped low surrogate follows (the reader would take
    it as "?", and clients refuse it)."""

    # Structure to 0, anything else to 1: a long run is a find of ones.
    _MARKS = bytes(0 if chr(byte) in '",:[]{}' else 1 for byte in range(256))
    _HIGH = re.compile(rb"\\u[dD][89abAB][0-9a-fA-F]{2}")
    _LOW = re.compile(rb"\\u[dD][c-fC-F][0-9a-fA-F]{2}")

    def __init__(self):
        self._tail = b""
        self._run = 0  # the run without structure that the last piece ended with

    def _gaps(self, piece):
        marks = piece.translate(self._MARKS)
        first = marks.find(0)
        if first < 0:
            self._run += len(piece)
        else:
            if self._run + first > MAX_TOKEN_BYTES or marks.find(b"\x01" * (MAX_TOKEN_BYTES + 1)) >= 0:
                raise Malformed("a text or blank run too long")
            self._run = len(piece) - marks.rfind(0) - 1
        if self._run > MAX_TOKEN_BYTES:
            raise Malformed("a text or blank run too long")

    def scan(self, piece, last=False):
        self._gaps(piece)
        text = self._tail + piece
        keep = len(text)
        if b"\\u" in text:
            for match in self._HIGH.finditer(text):
                start = before = match.start()
                while before > 0 and text[before - 1] == 0x5C:
                    before -= 1
                if (start - before) % 2:
                    continue  # an escaped backslash, then "u..."
                if match.end() + 6 > len(text) and not last:
                    keep = start
                    break
                if not self._LOW.match(text, match.end()):
                    raise Malformed("a lone surrogate in a text")
        # The next piece is read after what this one ends with: a run of
        # backslashes and a possible start of an escape.
        start = min(keep, max(0, len(text) - 12))
        while start > 0 and text[start - 1] == 0x5C:
            start -= 1
        self._tail = text[start:]


def _is_day(text):
    try:
        datetime.date(int(text[0:4]), int(text[5:7]), int(text[8:10]))
    except ValueError:
        return False
    return True


class _CopyChecker:
    """Walks the events of the copy's JSON once and refuses what a client
    could not read, or what costs beyond the caps."""

    def __init__(self, events):
        self._events = events
        self._pushed = None
        self.version = None
        self._last_language = -1
        self._last_type = -1
        self._languages = 0
        self._types = 0
        self._entries = 0
        self._guids = set()
        self._entry_readers = (self._text, self._language, self._text, self._language, self._type,
                               lambda: self._int(0, 5), self._date, self._date, lambda: self._stamp(True))
        self._removed_readers = (self._text, self._language, self._text, self._language,
                                 lambda: self._stamp(False))

    def _next(self):
        if self._pushed is not None:
            event, self._pushed = self._pushed, None
            return event
        try:
            return next(self._events)
        except StopIteration:
            raise Malformed("the copy ends early") from None

    def _scalar(self):
        kind, value = self._next()
        if kind in ("start_map", "start_array", "end_map", "end_array", "map_key"):
            raise Malformed("a value of the wrong kind")
        return kind, value

    def _int(self, low, high):
        kind, value = self._scalar()
        if kind != "number" or type(value) is not int or not low <= value <= high:
            raise Malformed("a number out of range")
        return value

    def _text(self, allow_empty=False):
        kind, value = self._scalar()
        if kind != "string" or len(value) > MAX_TEXT_CHARS or "\x00" in value or (not value and not allow_empty):
            raise Malformed("a malformed text")
        return value

    def _date(self):
        value = self._text(True)
        if value and not (_DATE.fullmatch(value) and _is_day(value)):
            raise Malformed("a malformed date")

    def _stamp(self, allow_empty):
        value = self._text(allow_empty)
        if value and not (_STAMP.fullmatch(value) and _is_day(value) and int(value[11:13]) < 24
                          and int(value[14:16]) < 60 and int(value[17:19]) <= 60):
            raise Malformed("a malformed time of change")

    def _guid(self):
        value = self._text()
        if not _GUID.fullmatch(value) or value in self._guids:
            raise Malformed("a malformed or repeated list id")
        self._guids.add(value)
        if len(self._guids) > MAX_LISTS:
            raise Malformed("too many lists")

    def _language(self):
        index = self._int(0, MAX_LANGUAGES - 1)
        self._last_language = max(self._last_language, index)

    def _type(self):
        index = self._int(-1, MAX_TYPES - 1)
        self._last_type = max(self._last_type, index)

    def _object(self, fields):
        """An object with exactly these members, read by their readers."""
        if self._next()[0] != "start_map":
            raise Malformed("an object expected")
        seen = set()
        while True:
            kind, value = self._next()
            if kind == "end_map":
                break
            if kind != "map_key" or value not in fields or value in seen:
                raise Malformed("an unknown or repeated member")
            seen.add(value)
            fields[value]()
        if len(seen) != len(fields):
            raise Malformed("a missing member")

    def _array(self, item, limit=None):
        if self._next()[0] != "start_array":
            raise Malformed("an array expected")
        count = 0
        while True:
            kind, value = self._next()
            if kind == "end_array":
                return count
            self._pushed = (kind, value)
            item()
            count += 1
            if limit is not None and count > limit:
                raise Malformed("too many items")

    def _row(self, readers):
        if self._next()[0] != "start_array":
            raise Malformed("an array expected")
        for reader in readers:
            reader()
        if self._next()[0] != "end_array":
            raise Malformed("an array too long")

    def _count_entry(self):
        self._entries += 1
        if self._entries > MAX_ENTRIES:
            raise Malformed("too many entries")

    def _entry(self):
        self._count_entry()
        self._row(self._entry_readers)

    def _removed(self):
        self._count_entry()
        self._row(self._removed_readers)

    def _list(self):
        self._object({
            "guid": self._guid, "name": self._text, "text": lambda: self._text(True),
            "from": self._language, "to": self._language, "editable": lambda: self._int(0, 1),
            "extra": lambda: self._int(-2**31, 2**31 - 1), "changed": lambda: self._stamp(True),
            "entries": lambda: self._array(self._entry), "removed": lambda: self._array(self._removed)})

    def _deleted(self):
        self._object({"guid": self._guid, "changed": lambda: self._stamp(False)})

    def _format(self):
        if self._int(COPY_FORMAT, COPY_FORMAT) != COPY_FORMAT:
            raise Malformed("another format")

    def _version(self):
        self.version = self._int(1, 2**53 - 1)

    def _languages_array(self):
        self._languages = self._array(lambda: self._object({
            "name": self._text, "code": lambda: self._text(True), "rtl": lambda: self._int(0, 1)}), MAX_LANGUAGES)

    def _types_array(self):
        self._types = self._array(lambda: self._object({"name": self._text, "value": lambda: self._text(True)}),
                                  MAX_TYPES)

    def check(self):
        self._object({"format": self._format, "version": self._version, "languages": self._languages_array,
                      "types": self._types_array, "lists": lambda: self._array(self._list),
                      "deleted": lambda: self._array(self._deleted)})
        if self._last_language >= self._languages or self._last_type >= self._types:
            raise Malformed("an index out of range")
        for _ in self._events:
            raise Malformed("more after the copy")
        return self.version


def check_copy(spool):
    """The version that the deflated copy in spool (a binary file at its
    start) names; raises Malformed unless it is a copy that every client
    can read and within the caps."""
    reader = _InflatingReader(spool)
    try:
        version = _CopyChecker(ijson.basic_parse(reader, use_float=True)).check()
        reader.surrogates.scan(b"", last=True)
    except (ijson.JSONError, UnicodeDecodeError, ValueError) as error:
        raise Malformed("the copy is not JSON") from error
    return version


def _reply(start_response, status, body=b"", headers=()):
    start_response(status, [("Content-Type", "text/plain; charset=utf-8"), ("Content-Length", str(len(body)))]
                   + list(headers))
    return [body]


_ESCAPES = re.compile(rb"%(?![0-9A-Fa-f]{2})")


def _unquote(raw):
    """The bytes of a percent-encoded piece of a form."""
    if _ESCAPES.search(raw):
        raise Malformed("a malformed escape")
    return unquote_to_bytes(raw.replace(b"+", b" "))


class _FormReader:
    """The fields of a form body, read piece by piece as they arrive: short
    fields whole, the last one (the copy) streamed to a sink. Never reads
    beyond the body's length, nor holds more than a piece of it."""

    def __init__(self, stream, length):
        # What has arrived, when the stream can say (so that the account's
        # fields are checked as soon as they are in), else whole pieces.
        self._read = getattr(stream, "read1", stream.read)
        self._left = length
        self._buffer = b""

    @property
    def unread(self):
        return self._left

    def _fill(self):
        if self._left == 0:
            return False
        piece = self._read(min(self._left, PIECE_BYTES))
        if not piece:
            raise Malformed("the request is cut short")
        self._left -= len(piece)
        self._buffer += piece
        return True

    def next_name(self):
        """The next field's name; None at the end of the body."""
        while b"=" not in self._buffer:
            if b"&" in self._buffer or len(self._buffer) > MAX_FIELD_BYTES:
                raise Malformed("a field without a value")
            if not self._fill():
                if self._buffer:
                    raise Malformed("a field without a value")
                return None
        name, self._buffer = self._buffer.split(b"=", 1)
        return _unquote(name).decode("utf-8")

    def short_value(self):
        """The value of a short field, as text."""
        while b"&" not in self._buffer and self._fill():
            if len(self._buffer) > 3 * MAX_FIELD_BYTES:
                raise Malformed("a field too long")
        value, separator, self._buffer = self._buffer.partition(b"&")
        if separator and not self._buffer and not self._left:
            raise Malformed("a form that ends with a separator")
        text = _unquote(value).decode("utf-8")
        if len(text) > MAX_FIELD_BYTES or "\x00" in text:
            raise Malformed("a malformed field")
        return text

    def stream_last_value(self, sink):
        """Hands the value of the body's last field to sink piece by
        piece."""
        carry = b""
        while True:
            if b"&" in self._buffer:
                raise Malformed("the copy must be the last field")
            data, self._buffer = carry + self._buffer, b""
            escape = data.rfind(b"%", max(0, len(data) - 2))
            carry, data = (data[escape:], data[:escape]) if escape >= 0 else (b"", data)
            sink(_unquote(data))
            if not self._fill():
                break
        if carry:
            raise Malformed("a malformed escape")

    def drain(self):
        """Reads the rest of the body without keeping it."""
        while self._left:
            self._buffer = b""
            self._fill()


class _Base64Spool:
    """Decodes base64 in the URL alphabet, piece by piece, into a file."""

    def __init__(self, file):
        self._file = file
        self._carry = b""
        self.size = 0

    def __call__(self, chars):
        if not _BASE64URL.fullmatch(chars):
            raise Malformed("the copy is not base64")
        chars = self._carry + chars
        whole = len(chars) - len(chars) % 4
        self._write(chars[:whole])
        self._carry = chars[whole:]

    def _write(self, chars):
        if chars:
            data = base64.urlsafe_b64decode(chars)
            self._file.write(data)
            self.size += len(data)

    def finish(self):
        if len(self._carry) == 1:
            raise Malformed("the copy is not base64")
        self._write(self._carry + b"=" * (-len(self._carry) % 4))
        self._carry = b""


class _Busy(Exception):
    """No turn came free in time: the request gets 503."""


class _Turns:
    """The requests that an application object works on at once. A request
    holds a turn only while the service works on it (checking the
    password, checking and storing a copy, taking a stored one out to the
    file that its reply is sent from), never while it waits for the
    client's bytes nor while its reply is sent."""

    def __init__(self, count):
        self._turns = threading.BoundedSemaphore(count)

    def take(self):
        if not self._turns.acquire(timeout=BUSY_WAIT_SECONDS):
            raise _Busy()

    def give_back(self):
        self._turns.release()

    def __enter__(self):
        self.take()
        return self

    def __exit__(self, *exc):
        self.give_back()
        return False


# The kinds of login tries, in the order in which they get a place for
# their password check: of an account signed in from the same address
# lately, from an address without failed logins, from one with them.
_KNOWN, _STRANGER, _SUSPECT = range(3)


class _Checks:
    """The places for password checks, beside the turns, so that failed
    logins never hold a turn that a signed-in user waits for: count in
    all, at most strangers of them for tries that are not _KNOWN, and of
    those at most suspects for _SUSPECT ones (capped as a whole, however
    many addresses they come from). A free place goes to the first waiting
    try of the first kind that may have it. At most waiting _SUSPECT
    tries wait; more are refused (_Busy) at once."""

    def __init__(self, count=CHECKS_AT_ONCE, strangers=STRANGER_CHECKS_AT_ONCE, suspects=SUSPECT_CHECKS_AT_ONCE,
                 waiting=CHECKS_WAITING):
        self._count = count
        self._strangers = strangers
        self._suspects = suspects
        self._most_waiting = waiting
        self._lock = threading.Lock()
        self._running = [0, 0, 0]
        # (kind, number, _CheckTicket), in the order in which they go.
        self._waiting = []
        self._numbers = itertools.count()

    def _may_run(self, kind):
        running = self._running
        if sum(running) >= self._count:
            return False
        if kind != _KNOWN and running[_STRANGER] + running[_SUSPECT] >= self._strangers:
            return False
        return kind != _SUSPECT or running[_SUSPECT] < self._suspects

    def _admit(self):
        """Lets the waiting tries go that may, the first first; only they
        are woken."""
        while True:
            entry = next((entry for entry in self._waiting if self._may_run(entry[0])), None)
            if entry is None:
                return
            self._waiting.remove(entry)
            self._running[entry[0]] += 1
            entry[2].go = True
            entry[2].event.set()

    @contextlib.contextmanager
    def place(self, kind, connection=None):
        """Holds a place for a check of that kind while the block runs.
        While a try that is not _KNOWN waits, the built-in server may drop
        its connection (a _Connection) for a newcomer; it then leaves."""
        with self._lock:
            if (kind == _SUSPECT and not self._may_run(kind)
                    and sum(entry[0] == kind for entry in self._waiting) >= self._most_waiting):
                raise _Busy()
            ticket = _CheckTicket()
            entry = (kind, next(self._numbers), ticket)
            bisect.insort(self._waiting, entry)
            self._admit()
        if not ticket.go:
            self._wait(entry, connection if kind != _KNOWN else None)
        try:
            yield
        finally:
            with self._lock:
                self._running[kind] -= 1
                self._admit()

    def _wait(self, entry, queued):
        ticket = entry[2]
        deadline = time.monotonic() + BUSY_WAIT_SECONDS
        if queued is not None:
            queued.queue(ticket.event.set)
        try:
            while True:
                ticket.event.wait(max(deadline - time.monotonic(), 0))
                with self._lock:
                    # Cleared before looking, so that a drop after the look
                    # wakes it again.
                    ticket.event.clear()
                    if ticket.go:
                        return
                    if queued is not None and queued.dropped:
                        self._waiting.remove(entry)
                        raise _Overdue("dropped for a newcomer while it waited for its check")
                    if time.monotonic() >= deadline:
                        self._waiting.remove(entry)
                        raise _Busy()
        finally:
            if queued is not None:
                queued.queue(None)


class _CheckTicket:
    """A try waiting for a place: woken when it may go (go) or when its
    connection is dropped."""

    def __init__(self):
        self.event = threading.Event()
        self.go = False


class LoginThrottle:
    """Slows failed logins per address, and per account at an address: an
    address may fail LOGIN_FREE_PER_ADDRESS times, and LOGIN_FREE_PER_ACCOUNT
    times for one account, before each further failure makes it wait before
    its next try there, 1 s doubling up to LOGIN_MAX_WAIT_SECONDS. Other
    addresses are never slowed by them. Once past its free failures an
    address takes its next wait as it is let in, so that tries sent at
    once cannot all slip in before the wait; before that, tries at once
    are all let in (they are bounded by the connections of an address). A
    record is forgotten LOGIN_FORGET_SECONDS after its last failure, and at
    most LOGIN_RECORDS of each kind are kept, the oldest going first, so
    that a client of many addresses cannot grow them without bound. It
    also knows which accounts signed in from which address (kind), so
    that their checks go first."""

    def __init__(self, clock=time.monotonic):
        self._clock = clock
        self._lock = threading.Lock()
        # [failures, time of the last, end of the wait] of each address,
        # and of each address and account (by a digest of both, so that a
        # long address costs no more than a short one).
        self._addresses = collections.OrderedDict()
        self._accounts = collections.OrderedDict()
        # When each account signed in last from an address (by the same
        # digest), forgotten at its first failure there.
        self._known = collections.OrderedDict()
        # When an account last signed in from each address, forgotten at
        # the address's next failure.
        self._signed_in = collections.OrderedDict()

    def _records(self, address, key):
        pair = hashlib.blake2b(("%s\n%s" % (address, key)).encode("utf-8", "surrogatepass"), digest_size=16)
        return ((self._addresses, address, LOGIN_FREE_PER_ADDRESS),
                (self._accounts, pair.digest(), LOGIN_FREE_PER_ACCOUNT))

    def kind(self, address, key):
        """What a try of the account (key) from address is for the places
        of password checks: _KNOWN when the account signed in from there
        within KNOWN_SECONDS and has not failed there since, _SUSPECT when
        the address has failed logins, else _STRANGER."""
        now = self._clock()
        records = self._records(address, key)
        with self._lock:
            signed_in = self._known.get(records[1][1])
            if signed_in is not None and now - signed_in <= KNOWN_SECONDS:
                return _KNOWN
            record = self._addresses.get(address)
            if record is not None and now - record[1] <= LOGIN_FORGET_SECONDS:
                return _SUSPECT
        return _STRANGER

    def address_kind(self, address):
        """What a connection from address is for the built-in server's
        places, before its request is read: _KNOWN when an account signed
        in from there within KNOWN_SECONDS and the address has not failed
        since, _SUSPECT when it failed within LOGIN_FORGET_SECONDS, else
        _STRANGER."""
        now = self._clock()
        with self._lock:
            signed_in = self._signed_in.get(address)
            if signed_in is not None and now - signed_in <= KNOWN_SECONDS:
                return _KNOWN
            record = self._addresses.get(address)
            if record is not None and now - record[1] <= LOGIN_FORGET_SECONDS:
                return _SUSPECT
        return _STRANGER

    def admit(self, address, key):
        """0 when the address may try the account (key) now; else the
        seconds that it must wait. A try let in ends in failed() or
        passed()."""
        now = self._clock()
        records = self._records(address, key)
        with self._lock:
            live = []
            for table, name, free in records:
                record = table.get(name)
                if record is not None and now - record[1] > LOGIN_FORGET_SECONDS:
                    del table[name]
                elif record is not None:
                    live.append((record, free))
            wait = max([record[2] - now for record, _ in live], default=0)
            if wait > 0:
                return wait
            for record, free in live:
                if record[0] >= free:
                    record[2] = now + self._wait_after(record[0] + 1, free)
        return 0

    def failed(self, address, key):
        """The try that admit let in had a wrong address or password."""
        now = self._clock()
        with self._lock:
            self._signed_in.pop(address, None)
            for table, name, free in self._records(address, key):
                self._known.pop(name, None)
                record = table.pop(name, None) or [0, now, now]
                record[0] += 1
                record[1] = now
                if record[0] > free:
                    record[2] = max(record[2], now + self._wait_after(record[0], free))
                table[name] = record  # the newest last
                while len(table) > LOGIN_RECORDS:
                    table.popitem(last=False)

    def passed(self, address, key):
        """The try that admit let in had the right password: the account
        starts again from nothing at the address; the address keeps its
        failures."""
        pair = self._records(address, key)[1][1]
        now = self._clock()
        with self._lock:
            self._accounts.pop(pair, None)
            self._known.pop(pair, None)
            self._known[pair] = now  # the newest last
            self._signed_in.pop(address, None)
            self._signed_in[address] = now
            for table in (self._known, self._signed_in):
                while len(table) > LOGIN_RECORDS:
                    table.popitem(last=False)

    @staticmethod
    def _wait_after(failures, free):
        return min(LOGIN_MAX_WAIT_SECONDS, 2 ** min(failures - free - 1, 32))


class _NoThrottle:
    """Failed logins not slowed (the client's address is not known)."""

    def admit(self, address, key):
        return 0

    def failed(self, address, key):
        pass

    def passed(self, address, key):
        pass

    def kind(self, address, key):
        return _KNOWN

    def address_kind(self, address):
        return _STRANGER


def _temporary_file(buffering=-1):
    """A new temporary file in TMPDIR, gone once closed."""
    return tempfile.TemporaryFile(buffering=buffering)


def _free_temporary_bytes():
    """The bytes still free in TMPDIR."""
    status = os.statvfs(tempfile.gettempdir())
    return status.f_bavail * status.f_frsize


def _disk_full(error):
    """True when error says that a disk or a quota is full."""
    if isinstance(error, sqlite3.OperationalError):
        return "full" in str(error)
    return isinstance(error, OSError) and error.errno in (errno.ENOSPC, errno.EDQUOT)


class _Spool:
    """A stored copy's bytes in a temporary file, being written or whole,
    and the replies that send them."""

    def __init__(self, name, size):
        self.name = name
        self.size = size
        self.users = 1
        self.file = None
        self.written = 0
        self.failed = False


class _Spools:
    """The copies from which downloads are answered, so that a reply being
    sent holds neither a turn nor anything of the store. The replies of
    one version of one account share one file, from when it is begun: a
    reply waits for it to be whole, so that one whose copy could not be
    written is refused rather than cut short. A copy is written
    without a turn, at most copies_at_once at a time; an account holds at
    most per_account copies, and one is begun only while TMPDIR keeps
    COPY_RESERVE_BYTES free beside the copies being written; else the
    download gets 503. A file goes when the last of its replies is done."""

    def __init__(self, copies_at_once=COPIES_AT_ONCE, per_account=COPIES_PER_ACCOUNT):
        self._changed = threading.Condition()
        self._spools = {}
        self._writing = threading.BoundedSemaphore(copies_at_once)
        self._per_account = per_account

    def open(self, store, key):
        """The size of the account's stored copy and its pieces (closed by
        the server once sent or dropped)."""
        version, size, stored = store.open_copy(key)
        try:
            if not size:
                return 0, iter(())
            with self._changed:
                spool = self._spools.get((key, version))
                if spool is not None and spool.size == size:
                    spool.users += 1
                    return size, _SpoolPieces(self, spool)
                if sum(name[0] == key for name in self._spools) >= self._per_account:
                    raise _Busy()
                coming = sum(other.size - other.written for other in self._spools.values())
                if _free_temporary_bytes() - coming - size < COPY_RESERVE_BYTES:
                    raise _Busy()
                spool = _Spool((key, version), size)
                self._spools[spool.name] = spool
            try:
                self._write(spool, stored)
            except BaseException:
                self._fail(spool)
                raise
            return size, _SpoolPieces(self, spool)
        finally:
            stored.close()

    def _write(self, spool, stored):
        if not self._writing.acquire(timeout=BUSY_WAIT_SECONDS):
            raise _Busy()
        try:
            spool.file = _temporary_file(buffering=0)
            written = 0
            for piece in stored:
                view = memoryview(piece)
                while view:
                    view = view[spool.file.write(view):]
                written += len(piece)
            if written != spool.size:
                raise OSError("the stored copy is not as long as it says")
            # The replies that wait for it go on.
            with self._changed:
                spool.written = written
                self._changed.notify_all()
        finally:
            self._writing.release()

    def _fail(self, spool):
        with self._changed:
            spool.failed = True
            if self._spools.get(spool.name) is spool:
                del self._spools[spool.name]
            self._changed.notify_all()
        self.release(spool)

    def wait_for(self, spool):
        """Waits until the spool is whole (up to BUSY_WAIT_SECONDS); False
        when its writing failed or took too long."""
        with self._changed:
            return self._changed.wait_for(lambda: spool.failed or spool.written == spool.size,
                                          BUSY_WAIT_SECONDS) and not spool.failed

    def release(self, spool):
        with self._changed:
            spool.users -= 1
            if spool.users:
                return
            if self._spools.get(spool.name) is spool:
                del self._spools[spool.name]
        if spool.file is not None:
            spool.file.close()


class _SpoolPieces:
    """A reply's body from a spooled copy, a piece read as it is taken;
    closing it (the server does, sent or not) lets the spool go."""

    def __init__(self, spools, spool):
        self._spools = spools
        self._spool = spool
        self._offset = 0

    def ready(self):
        """Waits for the copy to be whole: False when it could not be
        written (the reply is then refused)."""
        return self._spools.wait_for(self._spool)

    def __iter__(self):
        return self

    def __next__(self):
        spool = self._spool
        if spool is None or self._offset >= spool.size:
            raise StopIteration
        piece = os.pread(spool.file.fileno(), min(PIECE_BYTES, spool.size - self._offset), self._offset)
        if not piece:
            raise OSError("the spooled copy ends early")
        self._offset += len(piece)
        return piece

    def close(self):
        spool, self._spool = self._spool, None
        if spool is not None:
            self._spools.release(spool)


def make_app(store, requests_at_once=None, throttle=None):
    """The service over store. At most requests_at_once requests (default
    REQUESTS_AT_ONCE) are worked on at once; the others wait up to
    BUSY_WAIT_SECONDS for their turn, then get 503. A throttle
    (LoginThrottle) slows failed logins by the client's address
    (REMOTE_ADDR); without one they are not slowed."""
    _give_back_large_blocks()
    service = _Service(store, _Turns(requests_at_once or REQUESTS_AT_ONCE), _Checks(), _Spools(),
                       throttle or _NoThrottle())

    def app(environ, start_response):
        if environ.get("REQUEST_METHOD") != "POST":
            return _reply(start_response, "405 Method Not Allowed", b"POST only\n")
        try:
            length = int(environ.get("CONTENT_LENGTH") or "")
        except ValueError:
            return _reply(start_response, "411 Length Required", b"length required\n")
        if length <= 0:
            return _reply(start_response, "400 Bad Request", b"empty request\n")
        if length > MAX_BODY_BYTES:
            return _reply(start_response, "413 Payload Too Large", b"request too large\n")
        try:
            return _serve(service, environ.get("REMOTE_ADDR", ""), environ.get("kvx.connection"), start_response,
                          _FormReader(environ["wsgi.input"], length))
        except (Malformed, UnicodeDecodeError):
            return _reply(start_response, "400 Bad Request", b"malformed request\n")
        except _Busy:
            return _busy(start_response)
        except (OSError, sqlite3.OperationalError) as error:
            if not _disk_full(error):
                raise
            return _busy(start_response)

    return app


def _busy(start_response):
    return _reply(start_response, "503 Service Unavailable", b"busy\n", headers=[("Retry-After", "10")])


def _refuse(environ, start_response):
    """The built-in server's answer on a connection past its bound."""
    return _busy(start_response)


class _Service:
    """What an application object's requests share: the store, the turns,
    the places of password checks, the spooled replies and the throttle of
    failed logins."""

    def __init__(self, store, turns, checks, spools, throttle):
        self.store = store
        self.turns = turns
        self.checks = checks
        self.spools = spools
        self.throttle = throttle

    def log_in(self, address, fields, connection=None):
        """The account's key, or None and the seconds that the address
        must wait before it may try the account again (0: a wrong
        address or password)."""
        tried = account_key(fields["email"])
        wait = self.throttle.admit(address, tried)
        if wait:
            return None, wait
        with self.checks.place(self.throttle.kind(address, tried), connection):
            key = self.store.check(fields["email"], fields["password"])
        if key is None:
            self.throttle.failed(address, tried)
        else:
            self.throttle.passed(address, key)
        return key, 0


def _serve(service, address, connection, start_response, form):
    # The account's fields come first, read without a turn: the copy is
    # neither read nor decoded for a request that fails to authenticate.
    # The password is checked in a place of its own, without a turn, and a
    # download's copy is written without one too.
    fields = {}
    name = form.next_name()
    while name is not None and name != "data":
        if name not in ("op", "email", "password") or name in fields:
            raise Malformed("an unknown or repeated field")
        fields[name] = form.short_value()
        name = form.next_name()
    if len(fields) != 3:
        raise Malformed("a missing field")
    download = fields["op"] == "download" and name is None
    key, wait = service.log_in(address, fields, connection)
    if key is not None and connection is not None:
        connection.sign_in()
    if key is not None and download:
        # The request is whole: its reply is taken from the store now, or
        # from the copy that another reply of the same version begun.
        size, pieces = service.spools.open(service.store, key)
        if size and not pieces.ready():
            pieces.close()
            return _busy(start_response)
    if key is None:
        # A short rest is read so that the client gets the reply; a long
        # one is left, and the connection closes unread.
        if form.unread <= DRAIN_BYTES:
            form.drain()
        if wait:
            return _reply(start_response, "429 Too Many Requests", b"too many failed logins, wait\n",
                          headers=[("Retry-After", str(math.ceil(wait)))])
        return _reply(start_response, "401 Unauthorized", b"wrong e-mail address or password\n")
    if download:
        start_response("200 OK", [("Content-Type", "application/octet-stream"), ("Content-Length", str(size))])
        return pieces
    if fields["op"] == "download":
        raise Malformed("a download carries no copy")
    if fields["op"] != "upload":
        raise Malformed("an unknown operation")
    if name is None:
        raise Malformed("an upload without a copy")
    with _temporary_file() as spool:
        decoder = _Base64Spool(spool)
        try:
            form.stream_last_value(decoder)
            decoder.finish()
            spool.flush()
        except OSError as error:
            if not _disk_full(error):
                raise
            # No room for the copy: the rest of the body is read (within
            # the server's bounds) so that the client gets the reply.
            form.drain()
            return _busy(start_response)
        # The request is whole: a turn to check and store it.
        with service.turns:
            spool.seek(0)
            version = check_copy(spool)
            spool.seek(0)
            if not service.store.put_copy(key, spool, decoder.size, version):
                return _reply(start_response, "409 Conflict", b"the account's copy has changed\n")
    return _reply(start_response, "200 OK", b"OK\n")


def application(environ, start_response):
    """The service over the database file that KVX_SYNC_DB names."""
    global _default_app
    if _default_app is None:
        _default_app = make_app(open_store(os.environ["KVX_SYNC_DB"]))
    return _default_app(environ, start_response)


_default_app = None


class _Overdue(ConnectionAbortedError):
    """A client too slow for the server's bounds, or one whose connection
    is gone; its connection is closed."""


class _Connection:
    """A connection that the built-in server took: its address, when it
    was taken, the bytes it has moved and the time it has waited for its
    client since its handshake, whether it waits for its client now,
    whether its request signed in, and its socket, so that the server can
    drop it from another thread. slot says what it holds: "serve",
    "refuse", or None once dropped for a newcomer."""

    def __init__(self, request, address, kind, slot, now):
        self.address = address
        self.kind = kind  # of its address when taken (_KNOWN, _STRANGER, _SUSPECT)
        self.slot = slot
        self.accepted = now
        self.moved = 0
        self.waiting = True  # its handshake, until shaken
        self.waited = 0.0
        self._since = None  # when its present wait began, past the handshake
        self.signed_in = False
        self.queued = False  # waits for a place to check its password
        self._on_drop = None
        self.dropped = False
        self._socket = request
        self._lock = threading.Lock()

    def queue(self, on_drop):
        """It waits for a place to check its password (on_drop, called
        when it is dropped), or no longer (None)."""
        with self._lock:
            self._on_drop = on_drop
            self.queued = on_drop is not None

    def begin_wait(self):
        """It waits for its client."""
        self._since = time.monotonic()
        self.waiting = True

    def end_wait(self):
        self.waiting = False
        since, self._since = self._since, None
        if since is not None:
            self.waited += time.monotonic() - since

    def sign_in(self):
        """Its request gave the right password."""
        self.signed_in = True

    def rate(self, now):
        """Bytes a second while it waited for its client past its
        handshake: the client's own pace, whatever the service or the
        handshake took."""
        since = self._since
        waited = self.waited + (now - since if since is not None else 0)
        return self.moved / max(waited, 1e-3)

    def secure(self, context):
        """Its socket in TLS, the handshake still to come; None once
        dropped."""
        with self._lock:
            if self.dropped:
                return None
            self._socket = context.wrap_socket(self._socket, server_side=True, do_handshake_on_connect=False)
            return self._socket

    def drop(self):
        """Ends its reads and writes where they are, from any thread."""
        with self._lock:
            self.dropped = True
            on_drop = self._on_drop
            if self._socket is not None:
                try:
                    # Past TLS: the socket's own shutdown, not TLS's.
                    socket.socket.shutdown(self._socket, socket.SHUT_RDWR)
                except OSError:
                    pass
        if on_drop is not None:
            on_drop()

    def close(self):
        with self._lock:
            connection, self._socket = self._socket, None
        if connection is not None:
            connection.close()


class _TimedStream(io.RawIOBase):
    """A served connection whose reads end at a deadline (a read past it
    raises _Overdue) and whose writes each have write_seconds; it notes
    the bytes moved and the waits for the client in its _Connection."""

    # A write is sent in pieces of this size, so that the bytes moved grow
    # as a slow client takes them.
    _SEND_BYTES = 16 * 1024

    def __init__(self, connection, record, deadline, write_seconds):
        self._connection = connection
        self._record = record
        self.deadline = deadline
        self._write_seconds = write_seconds
        self.overdue = False

    def readable(self):
        return True

    def writable(self):
        return True

    def readinto(self, buffer):
        left = self.deadline - time.monotonic()
        self._record.begin_wait()
        try:
            if left <= 0:
                raise TimeoutError()
            self._connection.settimeout(left)
            count = self._connection.recv_into(buffer)
        except TimeoutError:
            self.overdue = True
            raise _Overdue("the client is too slow") from None
        except OSError as error:
            raise _Overdue("the connection is gone") from error
        finally:
            self._record.end_wait()
        self._record.moved += count
        return count

    def write(self, data):
        deadline = time.monotonic() + self._write_seconds
        view = memoryview(data).cast("B")
        self._record.begin_wait()
        try:
            while view:
                left = deadline - time.monotonic()
                if left <= 0:
                    raise TimeoutError()
                self._connection.settimeout(left)
                sent = self._connection.send(view[:self._SEND_BYTES])
                self._record.moved += sent
                view = view[sent:]
        except TimeoutError:
            self.overdue = True
            raise _Overdue("the client takes too long to read") from None
        except OSError as error:
            raise _Overdue("the connection is gone") from error
        finally:
            self._record.end_wait()
        return len(data)


class _BodyInput:
    """The request body for the application: each read has
    piece_seconds; read1 takes what has arrived, and each PIECE_BYTES
    that it takes has piece_seconds of waiting for the client (the time
    between the reads is the service's own)."""

    def __init__(self, buffered, stream, piece_seconds):
        self._buffered = buffered
        self._stream = stream
        self._seconds = piece_seconds
        self._piece_left = 0
        self._budget = 0.0

    def _start(self):
        self._stream.deadline = time.monotonic() + self._seconds
        self._piece_left = 0

    def read(self, size=-1):
        self._start()
        return self._buffered.read(size)

    def read1(self, size=-1):
        if self._piece_left <= 0:
            self._piece_left, self._budget = PIECE_BYTES, self._seconds
        size = self._piece_left if size is None or size < 0 else min(size, self._piece_left)
        start = time.monotonic()
        self._stream.deadline = start + self._budget
        try:
            data = self._buffered.read1(size)
        finally:
            self._budget -= time.monotonic() - start
        self._piece_left -= len(data)
        return data

    def readline(self, size=-1):
        self._start()
        return self._buffered.readline(size)

    def readlines(self, hint=-1):
        return list(iter(self.readline, b""))

    def __iter__(self):
        return iter(self.readline, b"")


class _Handler(WSGIRequestHandler):
    """One request of a connection, read and answered by app within the
    server's bounds: the head by deadline, each piece of the body and of
    the reply within the server's piece_seconds."""

    def __init__(self, request, client_address, server, record, deadline, app):
        self._record = record
        self._deadline = deadline
        self._app = app
        super().__init__(request, client_address, server)

    def setup(self):
        self.connection = self.request
        self.stream = _TimedStream(self.request, self._record, self._deadline, self.server.piece_seconds)
        self.rfile = io.BufferedReader(self.stream, PIECE_BYTES)
        self.wfile = self.stream

    def finish(self):
        pass

    def handle(self):
        self.raw_requestline = self.rfile.readline(65537)
        if len(self.raw_requestline) > 65536:
            self.requestline = self.request_version = self.command = ""
            self.send_error(414)
            return
        if not self.parse_request():
            return
        body = _BodyInput(self.rfile, self.stream, self.server.piece_seconds)
        handler = ServerHandler(body, self.wfile, self.get_stderr(), self.get_environ(), multithread=False)
        handler.request_handler = self
        handler.run(self._app)

    def get_environ(self):
        environ = super().get_environ()
        environ["kvx.connection"] = self._record
        return environ

    def log_message(self, format, *args):
        pass


class TlsServer(WSGIServer):
    """wsgiref's server with TLS on each connection and a thread for each (the
    handshake runs in it), started without waiting for it to run. It takes
    every connection as it comes, from a listening queue of LISTEN_BACKLOG. It serves up to
    connections at once, at most per_address from one address (more are closed
    at once); past them a newcomer takes the place of the slowest connection
    (the fewest bytes a second) that waits for its client and is older than
    grace_seconds, unless the newcomer's address lost one so within
    DROPPED_SECONDS; else it is answered 503 at once (within REFUSAL_SECONDS).
    A newcomer from an address where an account signed in lately, as the
    throttle (the application's LoginThrottle) knows, goes before others: it
    takes the place of a connection from another address that has not signed
    in, however young, and whatever its address lost. A connection whose
    handshake, request line and headers take longer than head_seconds, or a
    piece of whose body or reply takes longer than piece_seconds, is dropped."""

    request_queue_size = LISTEN_BACKLOG

    def __init__(self, address, context, head_seconds=HEAD_SECONDS, piece_seconds=PIECE_SECONDS,
                 per_address=CONNECTIONS_PER_ADDRESS, connections=CONNECTIONS_AT_ONCE,
                 grace_seconds=DROP_GRACE_SECONDS, throttle=None):
        self.context = context
        self._throttle = throttle or _NoThrottle()
        self.head_seconds = head_seconds
        self.piece_seconds = piece_seconds
        self._per_address = per_address
        self._most = connections
        self._grace = grace_seconds
        self._lock = threading.Lock()
        self._connections = set()
        self._ended = threading.Condition(self._lock)  # notified when the last connection ends
        self._addresses = {}  # address: its connections
        self._slots = {"serve": 0, "refuse": 0}
        self._dropped = collections.OrderedDict()  # address: when it lost a connection to a newcomer
        super().__init__(address, _Handler)

    def process_request(self, request, client_address):
        now = time.monotonic()
        address = client_address[0]
        kind = self._throttle.address_kind(address)
        with self._lock:
            slot = self._slot(address, kind, now)
            if slot is not None:
                connection = _Connection(request, address, kind, slot, now)
                self._connections.add(connection)
                self._addresses[address] = self._addresses.get(address, 0) + 1
                self._slots[slot] += 1
        if slot is None:
            self.shutdown_request(request)
            return
        app = self.get_app() if slot == "serve" else _refuse
        try:
            # Not threading.Thread: its start waits until the new thread
            # runs, which among hundreds of busy threads waiting for the
            # interpreter took milliseconds, and meanwhile no connection
            # was taken. server_close waits for the connections instead.
            _thread.start_new_thread(self._run, (connection, client_address, app))
        except BaseException:
            self._release(connection)
            connection.close()
            raise

    def _slot(self, address, kind, now):
        """What a new connection from address (of that kind) gets:
        "serve", "refuse", or None (closed at once)."""
        if self._addresses.get(address, 0) >= self._per_address:
            return None
        if self._slots["serve"] < self._most or self._make_room(address, kind, now):
            return "serve"
        if self._slots["refuse"] < REFUSALS_AT_ONCE:
            return "refuse"
        return None

    def _make_room(self, address, kind, now):
        """Drops the slowest connection that waits for its client, for a
        newcomer from address (of that kind); False when there is none to
        drop."""
        lost = self._dropped.get(address)
        if kind != _KNOWN and lost is not None and now - lost < DROPPED_SECONDS:
            return False
        ranked = [(rank, connection) for connection in self._connections
                  for rank in [self._rank(connection, kind, now)] if rank is not None]
        if not ranked:
            return False
        slowest = min(ranked, key=lambda item: item[0])[1]
        slowest.drop()
        slowest.slot = None
        self._slots["serve"] -= 1
        self._dropped.pop(slowest.address, None)
        self._dropped[slowest.address] = now
        while len(self._dropped) > DROPPED_RECORDS:
            self._dropped.popitem(last=False)
        return True

    def _rank(self, connection, newcomer, now):
        """Where connection stands among those that may be dropped for a
        newcomer of that kind, the first first; None when it may not be:
        those that have not signed in, by their pace (the slowest first),
        then the signed-in ones slower than MODEST_RATE so. Only a
        connection that waits for its client or for a place to check the
        password of a try that is not of a signed-in account may be, and
        only past the grace, unless the newcomer is _KNOWN and it is a
        connection of another kind that has not signed in."""
        if connection.slot != "serve" or not (connection.waiting or connection.queued):
            return None
        if now - connection.accepted < self._grace and (
                newcomer != _KNOWN or connection.kind == _KNOWN or connection.signed_in):
            return None
        rate = connection.rate(now)
        if connection.signed_in and rate >= MODEST_RATE:
            return None
        return (connection.signed_in, rate, connection.accepted)

    def _release(self, connection):
        with self._lock:
            self._connections.remove(connection)
            if not self._connections:
                self._ended.notify_all()
            if connection.slot is not None:
                self._slots[connection.slot] -= 1
            count = self._addresses.pop(connection.address) - 1
            if count:
                self._addresses[connection.address] = count

    def _run(self, connection, client_address, app):
        try:
            self._answer(connection, client_address, app)
        except Exception:
            self.handle_error(None, client_address)
        finally:
            connection.close()
            self._release(connection)

    def _answer(self, connection, client_address, app):
        head_seconds = self.head_seconds if app is not _refuse else min(self.head_seconds, REFUSAL_SECONDS)
        deadline = connection.accepted + head_seconds
        try:
            secured = connection.secure(self.context)
            if secured is None:
                return
            # Each piece of a reply goes out as it is written, without
            # waiting for the client's acknowledgement of the one before.
            secured.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
            # The handshake's reads and writes together end at the deadline.
            secured.settimeout(max(deadline - time.monotonic(), 1e-3))
            secured.do_handshake()
            connection.end_wait()
            handler = _Handler(secured, client_address, self, connection, deadline, app)
            if not handler.stream.overdue and not connection.dropped:
                # The TLS goodbye tells the client that the reply is complete.
                # A refusal waits for the client's goodbye no longer than
                # its own bound, so that clients that keep their refused
                # connections do not hold the refusals.
                connection.begin_wait()
                secured.settimeout(self.piece_seconds if app is not _refuse
                                   else max(deadline - time.monotonic(), 1e-3))
                secured.unwrap()
        except (ssl.SSLError, OSError):
            pass

    def server_close(self):
        """Stops listening, drops every connection and waits for their
        threads to end them."""
        super().server_close()
        with self._lock:
            connections = list(self._connections)
        for connection in connections:
            connection.drop()
        with self._lock:
            self._ended.wait_for(lambda: not self._connections)


def serve(arguments):
    store = open_store(arguments.db)
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.minimum_version = ssl.TLSVersion.TLSv1_2
    context.load_cert_chain(arguments.cert, arguments.key)
    sys.setswitchinterval(SWITCH_SECONDS)
    throttle = LoginThrottle()
    server = TlsServer((arguments.host, arguments.port), context, throttle=throttle)
    server.set_app(make_app(store, throttle=throttle))
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(0))
    print("PORT %d" % server.server_address[1], flush=True)
    try:
        server.serve_forever()
    finally:
        server.server_close()
    return 0


def create_account(arguments):
    password = sys.stdin.readline().rstrip("\r\n")
    if not open_store(arguments.db).create_account(arguments.email, password):
        print("no account made: the address is empty, is taken, or the password is empty", file=sys.stderr)
        return 1
    return 0


def main(argv=None):
    parser = argparse.ArgumentParser(description="The synchronisation service of the vocabulary trainer.")
    commands = parser.add_subparsers(dest="command", required=True)
    account = commands.add_parser("create-account", help="make an account; the password comes on standard input")
    account.add_argument("--db", required=True)
    account.add_argument("--email", required=True)
    server = commands.add_parser("serve", help="serve over TLS")
    server.add_argument("--db", required=True)
    server.add_argument("--cert", required=True)
    server.add_argument("--key", required=True)
    server.add_argument("--host", default="127.0.0.1")
    server.add_argument("--port", type=int, default=0)
    arguments = parser.parse_args(argv)
    return create_account(arguments) if arguments.command == "create-account" else serve(arguments)


if __name__ == "__main__":
    sys.exit(main())
