#!/usr/bin/python3
"""pymodbus, as an independent master, against krx-unit-sim over Modbus TCP and its pseudo-terminal.

Usage: pymodbus_agreement.py PATH-TO-krx-unit-sim

Debian's pymodbus 3.0 client package cannot be imported without pyserial-asyncio, so the masters
here are small clients of our own underneath pymodbus's framers, decoder and transaction manager:
every byte on the wire is built and judged by pymodbus. The unit's functions are registered as
custom messages; RTU responses carry their frame size or byte-count position, which is how
pymodbus finds the end of a reply.
"""
import os
import select
import signal
import socket
import struct
import subprocess
import sys
import tempfile
import termios
import threading
import time
import tty
import types
import unittest

from pymodbus.exceptions import ModbusIOException
from pymodbus.factory import ClientDecoder
from pymodbus.framer.rtu_framer import ModbusRtuFramer
from pymodbus.framer.socket_framer import ModbusSocketFramer
from pymodbus.pdu import ExceptionResponse, ModbusRequest, ModbusResponse
from pymodbus.transaction import DictTransactionManager
from pymodbus.utilities import ModbusTransactionState, computeCRC

HOST = "127.0.0.3"


# --------------------------------------------------------------------------- messages
class ReadBlockRequest(ModbusRequest):
    function_code = 107
    _rtu_frame_size = 8

    def __init__(self, address=0, count=0, **kwargs):
        super().__init__(**kwargs)
        self.address, self.count = address, count

    def encode(self):
        return struct.pack(">HH", self.address, self.count)

    def decode(self, data):
        self.address, self.count = struct.unpack(">HH", data[:4])

    def get_response_pdu_size(self):
        return 2 + 2 * self.count


class ReadBlockResponse(ModbusResponse):
    function_code = 107
    _rtu_byte_count_pos = 2

    def __init__(self, registers=None, **kwargs):
        super().__init__(**kwargs)
        self.registers = registers or []

    def encode(self):
        return struct.pack(">B%dH" % len(self.registers), 2 * len(self.registers), *self.registers)

    def decode(self, data):
        count = data[0]
        self.registers = list(struct.unpack(">%dH" % (count // 2), data[1 : 1 + count]))


def single_write(code):
    class Request(ModbusRequest):
        function_code = code
        _rtu_frame_size = 8

        def __init__(self, address=0, value=0, **kwargs):
            super().__init__(**kwargs)
            self.address, self.value = address, value

        def encode(self):
            return struct.pack(">HH", self.address, self.value)

        def decode(self, data):
            self.address, self.value = struct.unpack(">HH", data[:4])

        def get_response_pdu_size(self):
            return 5

    class Response(ModbusResponse):
        function_code = code
        _rtu_frame_size = 8

        def __init__(self, address=0, value=0, **kwargs):
            super().__init__(**kwargs)
            self.address, self.value = address, value

        def encode(self):
            return struct.pack(">HH", self.address, self.value)

        def decode(self, data):
            self.address, self.value = struct.unpack(">HH", data[:4])

    Request.__name__ = "WriteOne%dRequest" % code
    Response.__name__ = "WriteOne%dResponse" % code
    return Request, Response


def block_write(code):
    class Request(ModbusRequest):
        function_code = code
        _rtu_byte_count_pos = 6

        def __init__(self, address=0, values=None, **kwargs):
            super().__init__(**kwargs)
            self.address, self.values = address, list(values or [])

        def encode(self):
            n = len(self.values)
            return struct.pack(">HHB%dH" % n, self.address, n, 2 * n, *self.values)

        def decode(self, data):
            self.address, n, _ = struct.unpack(">HHB", data[:5])
            self.values = list(struct.unpack(">%dH" % n, data[5 : 5 + 2 * n]))

        def get_response_pdu_size(self):
            return 5

    class Response(ModbusResponse):
        function_code = code
        _rtu_frame_size = 8

        def __init__(self, address=0, count=0, **kwargs):
            super().__init__(**kwargs)
            self.address, self.count = address, count

        def encode(self):
            return struct.pack(">HH", self.address, self.count)

        def decode(self, data):
            self.address, self.count = struct.unpack(">HH", data[:4])

    Request.__name__ = "WriteBlock%dRequest" % code
    Response.__name__ = "WriteBlock%dResponse" % code
    return Request, Response


WriteOneRequest, WriteOneResponse = single_write(103)
WriteAckRequest, WriteAckResponse = single_write(108)
WriteBlockRequest, WriteBlockResponse = block_write(109)
WriteMacRequest, WriteMacResponse = block_write(104)
RESPONSES = [ReadBlockResponse, WriteOneResponse, WriteAckResponse, WriteBlockResponse, WriteMacResponse]


class OtherFunctionRequest(ModbusRequest):
    """A function the unit does not have (65), with a body the size of a read."""

    function_code = 65

    def encode(self):
        return struct.pack(">HH", 20, 1)


# --------------------------------------------------------------------------- clients
class Client:
    """What pymodbus's transaction manager needs of a client, over one descriptor."""

    def __init__(self, framer_class, timeout):
        self.params = types.SimpleNamespace(timeout=timeout, broadcast_enable=False)
        self.state = ModbusTransactionState.IDLE
        self.silent_interval = 3.5 * 11 / 9600
        self.last_frame_end = None
        self.framer = framer_class(ClientDecoder(), self)
        for response in RESPONSES:
            self.framer.decoder.register(response)
        self.transaction = DictTransactionManager(self, retries=0, reset_socket=False)
        self.last_reply = b""

    def idle_time(self):
        return 0 if self.last_frame_end is None else self.last_frame_end + self.silent_interval

    def execute(self, request):
        self.last_reply = b""
        return self.transaction.execute(request)

    def connect(self):
        return True

    def send(self, data):
        self.state = ModbusTransactionState.SENDING
        return self.write(data)

    def recv(self, size):
        """Up to size bytes (all that come, when size is None) within the time-out."""
        got = b""
        deadline = time.monotonic() + self.params.timeout
        while size is None or len(got) < size:
            left = deadline - time.monotonic()
            if left <= 0 or not select.select([self.fileno()], [], [], left)[0]:
                break
            chunk = self.read(4096 if size is None else size - len(got))
            if not chunk:
                break
            got += chunk
            if size is None:
                deadline = time.monotonic() + 0.05
        self.last_reply += got
        return got

    def __str__(self):
        return "agreement-test-client"


class TcpClient(Client):
    def __init__(self, port, timeout=1.0):
        self.sock = socket.create_connection((HOST, port), timeout=5)
        self.sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        super().__init__(ModbusSocketFramer, timeout)

    def fileno(self):
        return self.sock.fileno()

    def write(self, data):
        self.sock.sendall(data)
        return len(data)

    def read(self, size):
        return self.sock.recv(size)

    def close(self):
        self.sock.close()


class RtuClient(Client):
    def __init__(self, path, timeout=1.0):
        self.fd = os.open(path, os.O_RDWR | os.O_NOCTTY)
        tty.setraw(self.fd)
        termios.tcflush(self.fd, termios.TCIOFLUSH)
        super().__init__(ModbusRtuFramer, timeout)

    def fileno(self):
        return self.fd

    def write(self, data):
        return os.write(self.fd, data)

    def read(self, size):
        return os.read(self.fd, size)

    def close(self):
        os.close(self.fd)


# --------------------------------------------------------------------------- the unit
class Sim:
    def __init__(self, program, workdir):
        self.link = os.path.join(workdir, "com1")
        self.lines = []
        self.ready = threading.Event()
        self.proc = subprocess.Popen(
            [program, "--tcp", HOST + ":0", "--pty", self.link, "--freeze-status", "--log"],
            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        threading.Thread(target=self._collect, daemon=True).start()
        if not self.ready.wait(10):
            self.stop()
            raise RuntimeError("krx-unit-sim did not start:\n" + "".join(self.lines))
        line = next(l for l in self.lines if l.startswith("krx-unit-sim: tcp "))
        self.port = int(line.rsplit(":", 1)[1])

    def _collect(self):
        for line in self.proc.stdout:
            self.lines.append(line)
            if line.startswith("krx-unit-sim: ready"):
                self.ready.set()

    def stop(self):
        self.proc.send_signal(signal.SIGTERM)
        return self.proc.wait(10)


SIM = None


def pdu_crc_ok(frame):
    return struct.pack(">H", computeCRC(frame[:-2])) == frame[-2:]


# --------------------------------------------------------------------------- checks
class Agreement:
    """Checks run over both transports; subclasses say which."""

    def client(self):
        raise NotImplementedError

    def setUp(self):
        self.master = self.client()

    def tearDown(self):
        self.master.close()

    def test_identity(self):
        reply = self.master.execute(ReadBlockRequest(20, 8, unit=19))
        self.assertIsInstance(reply, ReadBlockResponse)
        self.assertEqual(reply.registers, [2516, 140, 0x00, 0x0E, 0x61, 1, 2, 3])
        self.assertEqual(reply.unit_id, 19)

    def test_status_block(self):
        reply = self.master.execute(ReadBlockRequest(0, 40, unit=21))
        self.assertIsInstance(reply, ReadBlockResponse)
        self.assertEqual(len(reply.registers), 40)
        self.assertEqual(reply.registers[4:12], [0, 0, 0, 0, 0, 0, 1800, 47808])

    def test_block_write_echo_and_read_back(self):
        reply = self.master.execute(WriteBlockRequest(19, [10, 1, 2, 200], unit=20))
        self.assertIsInstance(reply, WriteBlockResponse)
        self.assertEqual((reply.address, reply.count), (19, 4))
        self.assertEqual(self.master.execute(ReadBlockRequest(19, 4, unit=20)).registers, [10, 1, 2, 200])

    def test_single_writes_echo(self):
        for request_class, unit, register, value in (
                (WriteOneRequest, 19, 32, 45851), (WriteOneRequest, 19, 32, 0), (WriteAckRequest, 20, 29, 65535)):
            reply = self.master.execute(request_class(register, value, unit=unit))
            self.assertEqual((reply.function_code, reply.address, reply.value),
                             (request_class.function_code, register, value))

    def test_mac_write(self):
        reply = self.master.execute(WriteMacRequest(22, [0, 0x0E, 0x61, 0xAA, 0xBB, 0xCC], unit=19))
        self.assertEqual((reply.function_code, reply.address, reply.count), (104, 22, 6))
        self.assertEqual(self.master.execute(ReadBlockRequest(22, 6, unit=19)).registers,
                         [0, 0x0E, 0x61, 0xAA, 0xBB, 0xCC])
        self.master.execute(WriteMacRequest(22, [0, 0x0E, 0x61, 1, 2, 3], unit=19))

    def test_exceptions(self):
        cases = (
            (ReadBlockRequest(20, 0, unit=19), 107, 2),
            (ReadBlockRequest(0, 126, unit=26), 107, 2),
            (ReadBlockRequest(999, 2, unit=26), 107, 2),
            (WriteMacRequest(20, [1, 2], unit=19), 104, 2),
            (WriteMacRequest(22, [1], unit=20), 104, 1),
            (OtherFunctionRequest(unit=19), 65, 1),
        )
        for request, function, code in cases:
            reply = self.master.execute(request)
            self.assertIsInstance(reply, ExceptionResponse, request)
            self.assertEqual((reply.function_code, reply.exception_code), (function | 0x80, code))

    def test_unknown_unit_is_silent(self):
        self.assertIsInstance(self.master.execute(ReadBlockRequest(20, 2, unit=5)), ModbusIOException)
        self.assertEqual(self.master.last_reply, b"")
        self.assertEqual(self.master.execute(ReadBlockRequest(20, 1, unit=19)).registers, [2516])


class TcpAgreement(Agreement, unittest.TestCase):
    def client(self):
        return TcpClient(SIM.port)

    def test_wire_header(self):
        request = ReadBlockRequest(0, 40, unit=21)
        request.transaction_id = 0x1234
        self.assertEqual(self.master.framer.buildPacket(request).hex(), "123400000006156b00000028")
        reply = self.master.execute(ReadBlockRequest(0, 40, unit=21))
        raw = self.master.last_reply
        self.assertEqual(len(raw), 89)
        self.assertEqual(raw[2:9].hex(), "00000053156b50")
        self.assertEqual(reply.transaction_id, struct.unpack(">H", raw[:2])[0])

    def test_ack_write_on_the_wire(self):
        request = WriteAckRequest(29, 0xFFFF, unit=20)
        request.transaction_id = 7
        self.assertEqual(self.master.framer.buildPacket(request).hex(), "000700000006146c001dffff")

    def test_transaction_identifiers_are_echoed(self):
        for _ in range(3):
            reply = self.master.execute(ReadBlockRequest(20, 1, unit=19))
            self.assertEqual(struct.unpack(">H", self.master.last_reply[:2])[0],
                             self.master.transaction.tid)
            self.assertEqual(reply.registers, [2516])


class RtuAgreement(Agreement, unittest.TestCase):
    def client(self):
        return RtuClient(SIM.link)

    def test_wire_examples(self):
        framer = self.master.framer
        self.assertEqual(framer.buildPacket(ReadBlockRequest(20, 2, unit=19)).hex(), "136b00140002e6b4")
        self.assertEqual(framer.buildPacket(ReadBlockRequest(0, 40, unit=21)).hex(), "156b000000282709")
        self.assertEqual(framer.buildPacket(WriteAckRequest(29, 0xFFFF, unit=20)).hex(), "146c001dffff02b0")

        reply = self.master.execute(ReadBlockRequest(20, 2, unit=19))
        self.assertEqual(reply.registers, [2516, 140])
        self.assertEqual(self.master.last_reply[:7].hex(), "136b0409d4008c")
        self.assertTrue(pdu_crc_ok(self.master.last_reply))

        self.master.execute(ReadBlockRequest(0, 40, unit=21))
        self.assertEqual(len(self.master.last_reply), 85)
        self.assertEqual(self.master.last_reply[:3].hex(), "156b50")
        self.assertTrue(pdu_crc_ok(self.master.last_reply))

        self.master.execute(WriteAckRequest(29, 0xFFFF, unit=20))
        self.assertEqual(self.master.last_reply.hex(), "146c001dffff02b0")

    def test_written_over_rtu_read_over_tcp(self):
        name = [0x0452, 0x6F6F, 0x6D00] + [0] * 7  # "Room"
        self.assertEqual(self.master.execute(WriteBlockRequest(40, name, unit=26)).count, 10)
        tcp = TcpClient(SIM.port)
        try:
            self.assertEqual(tcp.execute(ReadBlockRequest(40, 10, unit=26)).registers, name)
        finally:
            tcp.close()


def main():
    global SIM
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    with tempfile.TemporaryDirectory() as workdir:
        SIM = Sim(sys.argv[1], workdir)
        try:
            result = unittest.main(argv=[sys.argv[0], "-v"], exit=False).result
        finally:
            code = SIM.stop()
        if not result.wasSuccessful():
            sys.stderr.write("---- krx-unit-sim log ----\n" + "".join(SIM.lines))
        if code != 0:
            sys.stderr.write("krx-unit-sim exited with %d\n" % code)
        sys.exit(0 if result.wasSuccessful() and code == 0 else 1)


if __name__ == "__main__":
    main()
