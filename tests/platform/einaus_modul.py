#!/usr/bin/python3
"""Plays the gate's I/O module in the tests: a Modbus TCP server (pymodbus)
with 16 coils and 16 discrete inputs (all beams free at the start).

Usage: einaus_modul.py PORT
Commands on stdin, one a line, each answered on stdout:
  di N 0|1   set discrete input N          -> "ok"
  co         the coils 0 to 15             -> "co 1010000000000000"
  verlauf    every state the coils went through since the last "verlauf",
             one per write request         -> "verlauf 1010000000000000 0110000000000000"
"""
import asyncio
import sys

from pymodbus.datastore import ModbusSequentialDataBlock, ModbusServerContext, ModbusSlaveContext
from pymodbus.server import StartAsyncTcpServer


class Spulen(ModbusSequentialDataBlock):
    """Coils that keep every state a write request left them in."""

    def __init__(self):
        super().__init__(0, [0] * 16)
        self.verlauf = []

    def setValues(self, address, values):
        super().setValues(address, values)
        self.verlauf.append(self.text())

    def text(self):
        return "".join(str(int(bool(v))) for v in self.values[:16])


async def main(port):
    spulen = Spulen()
    modul = ModbusSlaveContext(co=spulen, di=ModbusSequentialDataBlock(0, [1] * 16), zero_mode=True)
    server = await StartAsyncTcpServer(
        context=ModbusServerContext(slaves=modul, single=True), address=("127.0.0.1", port), defer_start=True
    )
    asyncio.get_running_loop().create_task(server.serve_forever())
    await asyncio.sleep(0.2)
    print("bereit", flush=True)
    loop = asyncio.get_running_loop()
    while True:
        zeile = await loop.run_in_executor(None, sys.stdin.readline)
        if not zeile:
            return
        teile = zeile.split()
        if teile and teile[0] == "di":
            modul.setValues(2, int(teile[1]), [int(teile[2])])
            print("ok", flush=True)
        elif teile and teile[0] == "co":
            print("co " + spulen.text(), flush=True)
        elif teile and teile[0] == "verlauf":
            verlauf, spulen.verlauf = spulen.verlauf, []
            print(" ".join(["verlauf"] + verlauf), flush=True)


if __name__ == "__main__":
    asyncio.run(main(int(sys.argv[1])))
