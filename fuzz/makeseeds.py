#!/usr/bin/env python3
"""Writes the small seed corpora in fuzz/corpus/. Run again after changing it; the fuzzers
grow their own corpora beside these in the build folder, never here."""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def put(target, name, data):
    folder = os.path.join(HERE, "corpus", target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data if isinstance(data, bytes) else data.encode("latin-1"))


def bmp(width, height, bits=8):
    row = ((width * bits + 31) // 32) * 4
    colours = 256 if bits == 8 else 0
    offset = 54 + colours * 4
    size = offset + row * height
    head = b"BM" + struct.pack("<IHHI", size, 0, 0, offset)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, bits, 0, row * height, 2835, 2835, colours, 0)
    table = b"".join(struct.pack("<BBBB", i, i, i, 0) for i in range(colours))
    pixels = bytes((x + y) & 0xFF for y in range(height) for x in range(row))
    return head + info + table + pixels


def events(pieces):
    """Receiver event list: data pieces as (len-1 byte, bytes), ints as single event bytes."""
    out = b""
    for p in pieces:
        if isinstance(p, int):
            out += bytes([p])
            continue
        for i in range(0, len(p), 128):
            chunk = p[i:i + 128]
            out += bytes([len(chunk) - 1]) + chunk
    return out


def xmodem(file):
    blocks = b""
    for n, i in enumerate(range(0, len(file), 128), start=1):
        data = file[i:i + 128].ljust(128, b"\x1a")
        blocks += bytes([1, n & 0xFF, 0xFF - (n & 0xFF)]) + data + bytes([sum(data) & 0xFF])
    return blocks


def packets(file):
    out = b""
    for i in range(0, len(file), 127):
        out += b"\x00" + file[i:i + 127].ljust(127, b"\x00")
    return out


def main():
    small = bmp(4, 2)
    # settings file and command line
    put("settings", "settings.ini",
        "[Setting]\r\nMODEL=7721\r\nInterface=3\r\nCOM=2\r\nFrame=\"38400,E,7,2\"\r\nFlow=RTSXonXoff\r\n"
        "USBcompat=0\r\nTCPADDR=127.0.0.1\r\nTCPPORT=27110\r\nUDPADDR=127.0.0.255\r\nBARPORT=27120\r\n"
        "BMPPORT=27130\r\nTransSet=Statwright.exe\r\nCONNECT=1\r\nJapanese=1\r\ndevelop=0 ; off\r\n")
    put("settings", "numbers.ini", "COM=2.5\nTCPPORT=-7\nFlow=3.5\nBARPORT=+12.\nBMPPORT=1e3\nMODEL=9400abc\r")
    put("settings", "commandline", ' "/tmp/a b/x.ini"  other.ini  "unclosed')
    # Statwright status dump
    put("statwright", "listing.txt",
        "#keysSCANMODE\nAGC\n|TBLMODE\nTBLCODE\n"
        "******** STATUS ********\r\nSystem version  V2.10.3\r\n+++++ table 1 +++++\r\nTBLMODE=1 (0:off 1:on)\r\n"
        "TBLCODE = 3\r\n********* END **********\r\nSCANMODE=2 (0:single 1:multi 2:continuous)\r\n"
        "AGC=3 (0:low 1:mid 2:high 3:auto)\r\nPREFIX=1 (0:non 1:[HE])\r\nSUFFIX=2 (0:non 1-[CR][LF])\r\n"
        "Code39\t\t1\t1\t48\t1\t48\t0:[STX],1:[ETX]\r\nQR-Code 1 1 7089 1 7089 0:[ HE],1:[ A]\r\n"
        "check[1]: 10 3F-3F A\r\nIPFUNC=1 IPSX=0,IPSY=0,IPWX=640,IPWY=480\r\n")
    # bitmaps
    put("bitmap", "grey8.bmp", small)
    put("bitmap", "topdown.bmp", small[:22] + struct.pack("<i", -2) + small[26:])
    put("bitmap", "mono1.bmp", bmp(9, 3, 1))
    # macro language and interpreter
    macro = ("TIMEOUT 1\r\nSEND \"?ver\\r\" +CRLF\r\nCASE \"OK\" \"NG\"\r\nGOTO GOOD BAD\r\nGOOD:\r\n"
             "N = 5\r\nIF N == 5 then YES\r\nMESSAGE \"n=\" N RESULT\r\nEND\r\nBAD:\r\n:YES\r\n"
             "WAIT 0.2\r\nKEYWAIT K\r\nSPEED 38400\r\nPROTOCOL \"E72\"\r\nNSEND \"Z\"\r\nGETBMP\r\n"
             "IMGSAVE \"a.bmp\"\r\nSAVE \"c.txt\"\r\nTIME SET1\r\nFOPEN \"log.txt\"\r\nUPLOAD \"f.txt\"\r\n"
             "LOOP:\r\nGOTO LOOP\r\n")
    put("macroparse", "macro.mac", macro)
    put("macroparse", "escapes.mac", "SEND \"\\1B[5\\%\\\"\\'\\r\\n\\t\\\\\" \"b\" +CRLF\n' c\nREM\n\tX = \"q\"\n")
    put("macrorun", "macro", macro + "\x00" + "\x00\x01\x02\x03\x60\x80OK\r\n\x61\xa1\xff\x03\xde\x00\x00")
    put("macrorun", "questions", "BOGUS\r\nSEND\r\nCASE\r\nGOTO\r\nIF\r\nX = \"\r\nGOTO A\r\nA:\r\nGOTO A\r\n"
        "\x00\x02\x03\x00\x60\x60\x60\x7f\xff\x01")
    put("macrorun", "case", "TIMEOUT 2\r\nCASE \"READY\"\r\nSEND \"x\" \"y\"\r\nEND\r\n\x00\x00\x84READY\x00\x00\x00")
    # questions and operations answered at once inside a loop; a Cancel while a CASE waits
    put("macrorun", "loop-answered-at-once", "X:\r\nBOGUS\r\nWAIT 0.01\r\nKEYWAIT K\r\nGETBMP\r\nGOTO X\r\n\x00")
    put("macrorun", "cancel-while-waiting",
        "SEND \"a\"\r\nCASE \"OK\"\r\nGOTO X\r\nX:\r\nIF K == 1 then X\r\n\x00\x02\x02\x02\x01\x01\x01\xc0\x00\x00")
    # RS-232C block receiver
    file = small
    put("blockreceiver", "picture", events([b"IMG\r", xmodem(file), b"\x04"]))
    put("blockreceiver", "retries", events([b"noise IMG", b"\r", 0xFD, xmodem(file)[:100], 0xFD,
                                            xmodem(file), 0xFE, xmodem(file)[-132:], b"\x18\x18"]))
    # USB packet receiver
    put("packetreceiver", "picture", events([b"IMG\x01", b"\x00" * 128, packets(file), b"IMG\x02"]))
    put("packetreceiver", "gap", events([b"IMG\x00", packets(file)[:200], 0xFD, 0xFF]))
    # network picture stream
    header = b"IMG\r\xaa\x55".ljust(1280, b"\x00")
    rd = b"\x10RD" + struct.pack("<I", 5) + b"12345"
    put("netstream", "server1280", b"\x00" + header + (b"\x01" + file).ljust(1280, b"\x00") + rd.ljust(1280, b"\x00"))
    client = header[:9] + b"\xff" + header[10:]
    put("netstream", "client1280", b"\x03" + client + (b"\x00" + file).ljust(1280, b"\x00")
        + (b"\x11RD" + struct.pack("<I", 2) + b"ab").ljust(1280, b"\x00"))
    blocks = b"IMG\r"
    data = file
    for i in range(0, len(data), 127):
        kind = 1 if i + 127 >= len(data) else 0
        blocks += (bytes([kind]) + data[i:i + 127]).ljust(128, b"\x00")
    put("netstream", "compat128", b"\x00" + blocks)
    # barcode lines
    put("barcode", "western", b"\x02\r\n" + b"4901234567894\r\nABC\r\n\r" + b"\n")
    put("barcode", "japanese", b"\x03\r" + "コード\r".encode("cp932") + b"\x82" + b"\r")


if __name__ == "__main__":
    main()
