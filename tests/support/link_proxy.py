#!/usr/bin/python3
"""A TCP relay that puts a slow, lossy mobile link between the program and a server.

    link_proxy.py --target HOST:PORT [--listen-host 127.0.0.1] [--listen-port 0]
                  [--delay-ms N] [--rate BYTES_PER_SECOND]
                  [--stall-after-bytes N] [--stall-up-after-bytes N]
                  [--reset-after-bytes N] [--drop-idle-after-ms N]
                  [--close-after-bytes N] [--close-up-after-bytes N] [--stall-at-answer 1]
                  [--close-at-answer 1] [--count-from-body 1] [--trickle-ms N]

One link, whatever the number of connections: each direction has one rate, shared by every
connection accepted with that rate, whose segments take turns on it one at a time; a segment leaves
the link once its turn and its own size/rate are over, and arrives delay-ms later. A new connection
costs a round trip before its first byte moves either way, as its SYN and SYN-ACK would, and then
every byte of either side, a TLS handshake's as much as a request's, pays delay-ms each way.

A connection can stall (it goes quiet both ways, nothing is closed), be reset, or be black-holed
once idle, the way a carrier's NAT forgets a mapping. The answers can also end early: closed
normally after N bytes, or before their first byte (close-at-answer; stall-at-answer goes quiet
there instead), or the request passed on only in part before the relay ends the connection
(close-up-after-bytes, a proxy that closes its tunnel). With count-from-body the byte counts of the
answers (stall-after-bytes, close-after-bytes, reset-after-bytes) start at the first byte after the
first answer's head. trickle-ms sends the answers in pieces of 16 bytes, that many milliseconds
apart. A quiet connection still reads and throws away what each side sends, so the client closing
it is seen and the relay does not hold what it cannot deliver.

Once listening it prints "PORT <number>". It ends on SIGTERM, SIGINT, or when stdin reaches its end,
so that a test that dies takes the relay with it. Commands on stdin, one a line, one answer each:
    set NAME VALUE   an option above without its dashes, for connections accepted from then on;
                     0 or "off" turns it off                               -> ok
    blackhole        every open connection goes quiet                      -> ok N
    close-all        every open connection is closed normally              -> ok N
    stats            -> stats connections=A open=B tls_hellos=C up_bytes=D down_bytes=E
    reset-stats      -> ok
"""

import argparse
import asyncio
import collections
import os
import signal
import socket
import struct
import sys
import threading

SEGMENT = 1400  # what one packet carries: a shaped link delivers in steps no larger
UNSHAPED_READ = 65536
QUEUE_LIMIT = 1 << 20  # bytes held per direction before the sending side is no longer read
TLS_HANDSHAKE = 0x16  # first byte of a TLS handshake record
SETTINGS = ("delay-ms", "rate", "stall-after-bytes", "stall-up-after-bytes", "reset-after-bytes",
            "drop-idle-after-ms", "close-after-bytes", "close-up-after-bytes", "stall-at-answer",
            "close-at-answer", "count-from-body", "trickle-ms")
TRICKLE_PIECE = 16


class Stats:
    def __init__(self):
        self.connections = self.tls_hellos = self.up_bytes = self.down_bytes = 0


class Link:
    """One way of the link, shared by its connections: one segment on it at a time, in turns."""

    def __init__(self, rate):
        self.rate = rate
        self.turns = collections.deque()  # the directions with a segment waiting, next first
        self.waiting = asyncio.Event()
        self.free_at = 0.0
        self.task = None

    def offer(self, direction):
        """direction has a segment to send: it takes its turns until it has none left."""
        if direction.in_turns:
            return
        direction.in_turns = True
        self.turns.append(direction)
        self.waiting.set()
        if self.task is None:
            self.task = asyncio.get_running_loop().create_task(self.run())

    async def run(self):
        loop = asyncio.get_running_loop()
        while True:
            while not self.turns:
                self.waiting.clear()
                await self.waiting.wait()
            direction = self.turns.popleft()
            direction.in_turns = False
            if not direction.outgoing:  # gone quiet or closed since
                continue
            ready, data = direction.outgoing[0]
            # From when the segment was read, not from when this loop woke: late wake-ups add no time.
            self.free_at = max(ready, self.free_at) + len(data or b"") / self.rate
            if self.free_at > loop.time():
                await asyncio.sleep(self.free_at - loop.time())
            if not direction.outgoing:
                continue
            direction.outgoing.popleft()
            direction.departed(self.free_at, data)
            if direction.outgoing:
                self.offer(direction)


class Direction:
    """One way of a connection: reads one side, delivers to the other when the link allows."""

    def __init__(self, connection, source, sink, link, delay_ms, limits, upward, at_first=None,
                 from_body=False, trickle_ms=0):
        self.connection, self.source, self.sink = connection, source, sink
        self.link, self.delay, self.upward = link, delay_ms / 1000, upward
        self.rate = link.rate if link else 0
        # what was read and waits for its turn on the shared link: (when read, segment)
        self.outgoing = collections.deque()
        self.in_turns = False
        # what happens instead of delivering the first byte, if anything
        self.at_first = at_first
        # the limits count from the end of the first head; until it is seen, from nothing
        self.from_body, self.head = from_body, b""
        self.trickle = trickle_ms / 1000
        # (bytes delivered, what happens then), the nearest first
        self.limits = sorted(((n, action) for n, action in limits if n), key=lambda limit: limit[0])
        self.queue = asyncio.Queue()
        self.queued = 0
        self.room = asyncio.Event()
        self.room.set()
        self.busy_until = 0.0
        self.delivered = 0
        sink.transport.set_write_buffer_limits(0)  # drain() then means "handed to the kernel"

    def send(self, data):
        """Queues a segment, or the end of the stream (None), for the other side."""
        if not self.rate:
            due = asyncio.get_running_loop().time() + self.delay
            if self.trickle and data is not None:
                due = self.busy_until = max(due, self.busy_until + self.trickle)
            return self.queue.put_nowait((due, data))
        self.outgoing.append((asyncio.get_running_loop().time(), data))
        self.link.offer(self)

    def departed(self, at, data):
        """The shared link has sent the segment at `at`: it arrives delay-ms later."""
        due = at + self.delay
        if self.trickle and data is not None:
            due = self.busy_until = max(due, self.busy_until + self.trickle)
        self.queue.put_nowait((due, data))

    async def read(self):
        size = SEGMENT if self.rate else UNSHAPED_READ
        first = True
        while True:
            try:
                data = await self.source.read(size)
            except OSError:
                if self.upward or not self.connection.dark:
                    self.connection.close(reset=True)
                return
            if not data:
                break
            self.connection.touch()
            if first and self.upward and data[0] == TLS_HANDSHAKE:
                self.connection.stats.tls_hellos += 1
            first = False
            if self.connection.dark:
                continue
            pieces = [data]
            if self.trickle:
                pieces = [data[i:i + TRICKLE_PIECE] for i in range(0, len(data), TRICKLE_PIECE)]
            for piece in pieces:
                self.send(piece)
            self.queued += len(data)
            if self.queued > QUEUE_LIMIT:
                self.room.clear()
                await self.room.wait()
        if self.connection.dark:
            # Only the client going away ends a quiet connection; the server's end is never passed on.
            if self.upward:
                self.connection.close()
        else:
            self.send(None)

    async def write(self):
        loop = asyncio.get_running_loop()
        while True:
            due, data = await self.queue.get()
            if due > loop.time():
                await asyncio.sleep(due - loop.time())
            if self.connection.dark:
                self.release(data)
                continue
            if data is None:
                try:
                    self.sink.write_eof()
                except OSError:
                    pass
                return self.connection.half_closed()
            if self.at_first:
                self.release(data)
                return self.at_first()
            if self.from_body:
                self.head += data
                end = self.head.find(b"\r\n\r\n")
                if end < 0:
                    self.head = self.head[-3:]
                    self.delivered -= len(data)  # still in the head: nothing counted yet
                else:
                    self.from_body = False
                    self.delivered = -(len(data) - (len(self.head) - end - 4))
            action = None
            if self.limits and self.delivered + len(data) >= self.limits[0][0]:
                limit, action = self.limits[0]
                data = data[:limit - self.delivered]
            try:
                self.sink.write(data)
                await self.sink.drain()
            except OSError:
                return self.connection.close(reset=True)
            self.delivered += len(data)
            if self.upward:
                self.connection.stats.up_bytes += len(data)
            else:
                self.connection.stats.down_bytes += len(data)
            self.connection.touch()
            self.release(data)
            if action:
                return action()

    def release(self, data):
        self.queued -= len(data or b"")
        if self.queued <= QUEUE_LIMIT // 2:
            self.room.set()

    def discard(self):
        while self.outgoing:
            self.release(self.outgoing.popleft()[1])
        while not self.queue.empty():
            self.release(self.queue.get_nowait()[1])


class Connection:
    """A client's connection and the one made for it to the target, with the link between them."""

    def __init__(self, proxy, client, settings):
        self.proxy, self.client, self.settings = proxy, client, dict(settings)
        self.server = None
        self.directions = []
        self.dark = self.closed = False
        self.halves = 0
        self.accepted = self.last_moved = asyncio.get_running_loop().time()
        self.done = asyncio.Event()

    async def run(self, host, port):
        try:
            self.server = await asyncio.open_connection(host, port)
        except OSError:
            return self.close()
        if self.closed:  # closed by a command while the target was being reached
            self.server[1].close()
            return
        s = self.settings
        # The round trip of the SYN and its SYN-ACK: the client could send nothing before it was over,
        # and the server's first byte cannot reach it sooner either.
        setup = self.accepted + 2 * s["delay-ms"] / 1000 - asyncio.get_running_loop().time()
        if setup > 0:
            try:
                await asyncio.wait_for(self.done.wait(), setup)
                return  # closed by a command meanwhile
            except asyncio.TimeoutError:
                self.touch()
        up, down = self.proxy.link(s["rate"])
        self.directions = [
            Direction(self, self.client[0], self.server[1], up, s["delay-ms"],
                      [(s["stall-up-after-bytes"], self.go_dark), (s["close-up-after-bytes"], self.close)],
                      upward=True),
            Direction(self, self.server[0], self.client[1], down, s["delay-ms"],
                      [(s["stall-after-bytes"], self.go_dark), (s["reset-after-bytes"], self.reset),
                       (s["close-after-bytes"], self.close)],
                      upward=False,
                      at_first=self.go_dark if s["stall-at-answer"] else self.close if s["close-at-answer"] else None,
                      from_body=bool(s["count-from-body"]), trickle_ms=s["trickle-ms"])]
        jobs = [job for d in self.directions for job in (d.read(), d.write())]
        if s["drop-idle-after-ms"]:
            jobs.append(self.watch_idle(s["drop-idle-after-ms"] / 1000))
        tasks = [asyncio.create_task(job) for job in jobs]
        try:
            await self.done.wait()
        finally:
            for task in tasks:
                task.cancel()
            self.close()

    @property
    def stats(self):
        return self.proxy.stats

    async def watch_idle(self, limit):
        loop = asyncio.get_running_loop()
        while not self.dark:
            left = self.last_moved + limit - loop.time()
            if left <= 0:
                return self.go_dark()
            await asyncio.sleep(left)

    def touch(self):
        self.last_moved = asyncio.get_running_loop().time()

    def go_dark(self):
        self.dark = True
        for direction in self.directions:
            direction.discard()

    def half_closed(self):
        self.halves += 1
        if self.halves == 2:
            self.close()

    def reset(self):
        self.close(reset=True)

    def close(self, reset=False):
        if self.closed:
            return
        self.closed = True
        self.proxy.connections.discard(self)
        for direction in self.directions:
            direction.outgoing.clear()  # takes no more of the link's time
        for _, writer in [self.client] + ([self.server] if self.server else []):
            if reset:
                sock = writer.get_extra_info("socket")
                try:
                    sock.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
                except OSError:
                    pass
                writer.transport.abort()
            else:
                writer.close()
        self.done.set()


class Proxy:
    def __init__(self, target, settings):
        self.target = target
        self.settings = settings
        self.connections = set()
        self.stats = Stats()
        self.links = {}  # rate -> the link's two ways, up and down

    def link(self, rate):
        """The link connections accepted with `rate` share; None for no rate at all."""
        if not rate:
            return None, None
        if rate not in self.links:
            self.links[rate] = (Link(rate), Link(rate))
        return self.links[rate]

    async def accept(self, reader, writer):
        self.stats.connections += 1
        connection = Connection(self, (reader, writer), self.settings)
        self.connections.add(connection)
        await connection.run(*self.target)

    def command(self, line):
        words = line.split()
        if len(words) == 3 and words[0] == "set":
            if words[1] not in SETTINGS:
                return "error unknown setting"
            try:
                self.settings[words[1]] = 0 if words[2] == "off" else nonnegative(words[2])
            except (ValueError, argparse.ArgumentTypeError):
                return "error bad value"
            return "ok"
        if words == ["blackhole"]:
            for connection in self.connections:
                connection.go_dark()
            return "ok %d" % len(self.connections)
        if words == ["close-all"]:
            return "ok %d" % self.close_all()
        if words == ["stats"]:
            s = self.stats
            return "stats connections=%d open=%d tls_hellos=%d up_bytes=%d down_bytes=%d" % (
                s.connections, len(self.connections), s.tls_hellos, s.up_bytes, s.down_bytes)
        if words == ["reset-stats"]:
            self.stats = Stats()
            return "ok"
        return "error unknown command"

    def close_all(self):
        open_now = list(self.connections)
        for connection in open_now:
            connection.close()
        return len(open_now)


def say(line):
    try:
        sys.stdout.write(line + "\n")
        sys.stdout.flush()
    except OSError:
        pass


def read_control(loop, proxy, stop):
    """Runs in a thread of its own: stdin may be a pipe, a terminal or a file, and os.read takes all."""
    pending = b""
    try:
        while True:
            chunk = os.read(0, 4096)
            if not chunk:
                break
            pending += chunk
            while b"\n" in pending:
                line, pending = pending.split(b"\n", 1)
                if line.strip():
                    loop.call_soon_threadsafe(lambda text=line.decode(errors="replace"): say(proxy.command(text)))
        loop.call_soon_threadsafe(stop.set)
    except (OSError, RuntimeError):  # the loop is already gone
        pass


async def serve(options):
    loop = asyncio.get_running_loop()
    settings = {name: getattr(options, name.replace("-", "_")) for name in SETTINGS}
    proxy = Proxy(options.target, settings)
    server = await asyncio.start_server(proxy.accept, options.listen_host, options.listen_port)
    say("PORT %d" % server.sockets[0].getsockname()[1])
    stop = asyncio.Event()
    for number in (signal.SIGTERM, signal.SIGINT):
        loop.add_signal_handler(number, stop.set)
    threading.Thread(target=read_control, args=(loop, proxy, stop), daemon=True).start()
    await stop.wait()
    server.close()
    proxy.close_all()
    await asyncio.sleep(0)  # lets the closing transports send their FIN


def address(text):
    host, _, port = text.rpartition(":")
    if not host or not port.isdigit():
        raise argparse.ArgumentTypeError("expected HOST:PORT")
    return host.strip("[]"), int(port)


def nonnegative(text):
    value = int(text)
    if value < 0:
        raise argparse.ArgumentTypeError("must not be negative")
    return value


def main():
    parser = argparse.ArgumentParser(description="TCP relay emulating a slow, lossy mobile link.")
    parser.add_argument("--target", type=address, required=True, help="HOST:PORT of the server")
    parser.add_argument("--listen-host", default="127.0.0.1")
    parser.add_argument("--listen-port", type=int, default=0)
    for name in SETTINGS:
        parser.add_argument("--" + name, type=nonnegative, default=0)
    asyncio.run(serve(parser.parse_args()))


if __name__ == "__main__":
    main()
