#!/usr/bin/python3
"""Checks link_proxy.py against an echo server on loopback; prints what failed, exits 1 if anything did.

    link_proxy_check.py
"""

import asyncio
import os
import signal
import socket
import sys
import time
import traceback

PROXY = os.path.join(os.path.dirname(os.path.abspath(__file__)), "link_proxy.py")
QUIET = 0.4  # how long "nothing arrives" is watched for


class EchoServer:
    """Sends back what it reads; counts what reached it, over all connections."""

    def __init__(self):
        self.received = 0

    async def start(self):
        self.server = await asyncio.start_server(self.serve, "127.0.0.1", 0)
        return self.server.sockets[0].getsockname()[1]

    async def serve(self, reader, writer):
        try:
            while data := await reader.read(65536):
                self.received += len(data)
                writer.write(data)
                await writer.drain()
            writer.close()
        except OSError:
            writer.transport.abort()


class Source:
    """Answers each line that holds a number with that many bytes, at once."""

    async def start(self):
        self.server = await asyncio.start_server(self.serve, "127.0.0.1", 0)
        return self.server.sockets[0].getsockname()[1]

    async def serve(self, reader, writer):
        try:
            while line := await reader.readline():
                writer.write(b"x" * int(line))
                await writer.drain()
            writer.close()
        except OSError:
            writer.transport.abort()


class Relay:
    """The relay as a child process, driven through its stdin and stdout."""

    async def start(self, target_port, *options):
        self.process = await asyncio.create_subprocess_exec(
            sys.executable, PROXY, "--target", "127.0.0.1:%d" % target_port, *options,
            stdin=asyncio.subprocess.PIPE, stdout=asyncio.subprocess.PIPE)
        line = (await asyncio.wait_for(self.process.stdout.readline(), 5)).decode()
        assert line.startswith("PORT "), "first line: %r" % line
        self.port = int(line.split()[1])
        return self

    async def ask(self, command):
        self.process.stdin.write(command.encode() + b"\n")
        await self.process.stdin.drain()
        return (await asyncio.wait_for(self.process.stdout.readline(), 5)).decode().strip()

    async def stats(self):
        answer = await self.ask("stats")
        return dict(word.split("=") for word in answer.split()[1:])

    async def connect(self):
        return await asyncio.open_connection("127.0.0.1", self.port)

    def kill(self):
        if self.process.returncode is None:
            self.process.kill()


failures = []


def check(name, passed, detail=""):
    if not passed:
        failures.append(name)
        print("FAIL " + name + (": " + detail if detail else ""))


async def read_exactly(reader, size, seconds=5):
    return await asyncio.wait_for(reader.readexactly(size), seconds)


async def ends(reader):
    """True when the connection ends normally within a few seconds."""
    try:
        return await asyncio.wait_for(reader.read(), 5) == b""
    except (OSError, asyncio.TimeoutError):
        return False


async def exit_code(process):
    try:
        return await asyncio.wait_for(process.wait(), 5)
    except asyncio.TimeoutError:
        return "none within 5 s"


async def nothing_arrives(reader):
    """True when the connection stays open and silent: no byte, no end, no reset."""
    try:
        await asyncio.wait_for(reader.read(1), QUIET)
        return False
    except asyncio.TimeoutError:
        return True
    except OSError:
        return False


async def exchange(relay, payload):
    """Sends payload while reading its echo; returns what came back and the seconds it took."""
    reader, writer = await relay.connect()
    started = time.monotonic()
    writer.write(payload)
    back = await read_exactly(reader, len(payload), 15)
    elapsed = time.monotonic() - started
    writer.write_eof()
    ended = await ends(reader)
    writer.close()
    return back, elapsed, ended


async def wait_open(relay, count):
    deadline = time.monotonic() + 3
    while (await relay.stats())["open"] != str(count) and time.monotonic() < deadline:
        await asyncio.sleep(0.05)
    return (await relay.stats())["open"] == str(count)


async def checks(echo, relay):
    payload = os.urandom(300_000)
    back, _, ended = await exchange(relay, payload)
    check("300 KB pass through unchanged", back == payload)
    check("an end of stream passes both ways", ended)

    check("set answers ok", await relay.ask("set delay-ms 150") == "ok")
    _, elapsed, _ = await exchange(relay, b"ping")
    check("delay-ms 150 makes a round trip last 300 ms", elapsed >= 0.29, "%.3f s" % elapsed)
    await relay.ask("set delay-ms off")

    await relay.ask("set rate 100000")
    payload = os.urandom(200_000)
    back, elapsed, _ = await exchange(relay, payload)
    check("rate 100000 holds 200 KB for 2 s", elapsed >= 1.5 and back == payload, "%.3f s" % elapsed)
    await relay.ask("set rate 0")

    await relay.ask("set stall-after-bytes 1000")
    payload = os.urandom(5000)
    reader, writer = await relay.connect()
    writer.write(payload)
    got = await read_exactly(reader, 1000)
    before = echo.received
    writer.write(b"more")
    check("a stall delivers the first 1000 bytes, then silence", got == payload[:1000] and await nothing_arrives(reader))
    check("a stall forwards nothing upward either", echo.received == before)
    writer.close()
    check("a stalled connection ends when its client closes it", await wait_open(relay, 0))
    await relay.ask("set stall-after-bytes 0")

    await relay.ask("set stall-up-after-bytes 2000")
    before = echo.received
    reader, writer = await relay.connect()
    writer.write(payload)
    quiet = await nothing_arrives(reader)
    check("an upward stall lets 2000 bytes reach the server", echo.received - before == 2000,
          "%d bytes" % (echo.received - before))
    check("an upward stall keeps the connection open and silent", quiet)
    writer.close()
    await relay.ask("set stall-up-after-bytes 0")

    await relay.ask("set reset-after-bytes 1000")
    reader, writer = await relay.connect()
    writer.write(payload)
    got, outcome = b"", None
    try:
        while data := await asyncio.wait_for(reader.read(65536), 5):
            got += data
        outcome = "end of stream"
    except OSError as error:
        outcome = type(error).__name__
    except asyncio.TimeoutError:
        outcome = "silence"
    check("reset-after-bytes ends in a connection reset", outcome == "ConnectionResetError", outcome)
    check("a reset comes after no more than 1000 bytes", payload.startswith(got) and len(got) <= 1000)
    writer.close()
    await relay.ask("set reset-after-bytes 0")
    check("nothing stays open after stalls and resets", await wait_open(relay, 0))

    reader, writer = await relay.connect()
    writer.write(b"hello")
    await read_exactly(reader, 5)
    answer = await relay.ask("blackhole")
    before = echo.received
    writer.write(b"lost")
    check("blackhole counts the open connection", answer == "ok 1", answer)
    check("a black-holed connection swallows data silently", await nothing_arrives(reader) and echo.received == before)
    writer.close()

    await relay.ask("set drop-idle-after-ms 300")
    reader, writer = await relay.connect()
    writer.write(b"hello")
    answered = await read_exactly(reader, 5) == b"hello"
    await asyncio.sleep(0.45)
    before = echo.received
    writer.write(b"lost")
    check("an idle connection is black-holed, not before",
          answered and await nothing_arrives(reader) and echo.received == before)
    writer.close()
    await relay.ask("set drop-idle-after-ms off")
    await wait_open(relay, 0)

    check("reset-stats answers ok", await relay.ask("reset-stats") == "ok")
    hello = bytes([0x16, 0x03, 0x01, 0x00, 0x05]) + b"hello"
    tls_reader, tls_writer = await relay.connect()
    plain_reader, plain_writer = await relay.connect()
    tls_writer.write(hello)
    plain_writer.write(b"GET / HTTP/1.1\r\n\r\n")
    await read_exactly(tls_reader, len(hello))
    await read_exactly(plain_reader, 18)
    expected = {"connections": "2", "open": "2", "tls_hellos": "1", "up_bytes": "28", "down_bytes": "28"}
    stats = await relay.stats()
    check("stats count connections, TLS hellos and bytes", stats == expected, str(stats))
    answer = await relay.ask("close-all")
    ended = await ends(tls_reader) and await ends(plain_reader)
    check("close-all closes both connections", answer == "ok 2" and ended, answer)
    check("an unknown command is refused", await relay.ask("bogus") == "error unknown command")

    reader, writer = await relay.connect()
    relay.process.stdin.close()
    code = await exit_code(relay.process)
    ended = await ends(reader)
    check("the end of stdin ends the relay and its connections", code == 0 and ended, "exit %s" % code)
    writer.close()


async def download(relay, size):
    """Asks for `size` bytes on a new connection; returns when the last arrived, in loop time."""
    reader, writer = await relay.connect()
    writer.write(b"%d\n" % size)
    await read_exactly(reader, size, 30)
    writer.close()
    return asyncio.get_running_loop().time()


async def one_link():
    """What every connection through the relay has in common: one rate, and the link's round trip."""
    source = Source()
    rate, size = 100_000, 100_000
    relay = await Relay().start(await source.start(), "--rate", str(rate))
    try:
        started = asyncio.get_running_loop().time()
        finished = await asyncio.gather(download(relay, size), download(relay, size))
        seconds = size / rate
        check("two downloads at once share the link's rate: the last ends after 2 N/R",
              max(finished) - started >= 1.6 * seconds, "%.3f s, N/R = %.1f s" % (max(finished) - started, seconds))
        check("the link takes them in turns: the first does not end after N/R either",
              min(finished) - started >= 1.6 * seconds, "%.3f s, N/R = %.1f s" % (min(finished) - started, seconds))

        delay = 0.15
        await relay.ask("set rate 0")
        await relay.ask("set delay-ms %d" % (delay * 1000))
        loop = asyncio.get_running_loop()
        started = loop.time()
        reader, writer = await relay.connect()
        writer.write(b"1\n")
        await read_exactly(reader, 1)
        first = loop.time() - started
        writer.write(b"1\n")
        await read_exactly(reader, 1)
        second = loop.time() - started
        writer.close()
        # The connect's SYN and SYN-ACK, then the request and its answer: 4 one-way delays.
        check("a fresh connection's first answer comes two round trips after the connect",
              first >= 0.95 * 4 * delay, "%.3f s, one way %.3f s" % (first, delay))
        # As the turns of a TLS handshake on it do.
        check("each later exchange on it costs one more round trip",
              second - first >= 0.95 * 2 * delay, "%.3f s" % (second - first))
    finally:
        relay.kill()


async def unreachable_target():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        port = probe.getsockname()[1]  # nothing listens there once closed
    relay = await Relay().start(port)
    try:
        reader, writer = await relay.connect()
        check("a target that refuses closes the client", await ends(reader))
        writer.close()
        relay.process.send_signal(signal.SIGTERM)
        code = await exit_code(relay.process)
        check("SIGTERM ends the relay cleanly", code == 0, "exit %s" % code)
    finally:
        relay.kill()


async def main():
    echo = EchoServer()
    relay = await Relay().start(await echo.start())
    try:
        await checks(echo, relay)
    finally:
        relay.kill()
    await one_link()
    await unreachable_target()


if __name__ == "__main__":
    try:
        asyncio.run(main())
    except Exception:
        failures.append("run")
        print("FAIL the check could not go on:")
        traceback.print_exc(file=sys.stdout)
    sys.exit(1 if failures else 0)
