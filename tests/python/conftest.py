"""Fixtures: orvex-readersim behind a pseudo-terminal, and the paths the build hands over.

The test command sets ORVEX_LIBRARY (the built library), ORVEX_READERSIM (the simulator),
ORVEX_SOURCE_DIR and ORVEX_DEF (the Windows export list the build made from the table with the C
preprocessor), and puts the source tree's python/ folder on PYTHONPATH.
"""

from __future__ import annotations

import os
import select
import subprocess
from pathlib import Path
from typing import Iterator

import pytest

import orvex

UID = "04A1B2C3"


def need(name: str) -> str:
    value = os.environ.get(name)
    if not value:
        pytest.fail(f"{name} is not set; run these tests through ctest")
    return value


SOURCE_DIR = Path(os.environ.get("ORVEX_SOURCE_DIR", Path(__file__).resolve().parents[2]))


class Simulator:
    """orvex-readersim as a child process; its port is named in ORVEX_SERIAL_PORTS while it runs."""

    def __init__(self, *options: str) -> None:
        self.process = subprocess.Popen([need("ORVEX_READERSIM"), *options], stdin=subprocess.PIPE,
                                        stdout=subprocess.PIPE, bufsize=0)
        self.pending = b""
        first = self._line()
        if not first.startswith("PORT "):
            raise RuntimeError(f"the simulator named no port: {first!r}")
        self.port = first[5:]

    def _line(self) -> str:
        assert self.process.stdout is not None
        # Read from the descriptor, not a buffered file, so that select sees every line not yet taken.
        while b"\n" not in self.pending:
            ready, _, _ = select.select([self.process.stdout], [], [], 5)
            if not ready:
                raise RuntimeError("the simulator did not answer")
            chunk = os.read(self.process.stdout.fileno(), 4096)
            if not chunk:
                raise RuntimeError("the simulator ended")
            self.pending += chunk
        line, self.pending = self.pending.split(b"\n", 1)
        return line.decode()

    def command(self, line: str) -> str:
        """Sends one command line; returns its first answer line."""
        assert self.process.stdin is not None
        self.process.stdin.write((line + "\n").encode())
        return self._line()

    def listing(self, line: str) -> list[str]:
        """Sends one command line; returns the lines up to END."""
        lines = [self.command(line)]
        while lines[-1] != "END":
            lines.append(self._line())
        return lines[:-1]

    def stop(self) -> None:
        if self.process.stdin:
            self.process.stdin.close()  # the end of its input ends the simulator
        try:
            self.process.wait(timeout=5)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        if self.process.stdout:
            self.process.stdout.close()


@pytest.fixture
def sim(monkeypatch: pytest.MonkeyPatch) -> Iterator[Simulator]:
    """A reader with a MIFARE Classic 1K card (UID 04A1B2C3) on it. The simulator waits 200 ms, not
    8, before it drops an unfinished frame, so a stall of this shared machine splits no frame."""
    simulator = Simulator("--card", f"21:{UID}", "--idle-ms", "200")
    monkeypatch.setenv("ORVEX_SERIAL_PORTS", simulator.port)
    yield simulator
    simulator.stop()


@pytest.fixture
def reader(sim: Simulator) -> Iterator[orvex.Reader]:
    with orvex.open_reader() as r:
        yield r


def run_python(args: list[str], env: dict[str, str] | None = None, cwd: Path | None = None,
               timeout: float = 120) -> subprocess.CompletedProcess:
    """Runs this Python on args with the test's environment plus env."""
    import sys

    full = dict(os.environ)
    full.update(env or {})
    return subprocess.run([sys.executable, *args], env=full, cwd=cwd, capture_output=True, text=True,
                          timeout=timeout)
