#!/usr/bin/python3
"""Writes test archives with Python's zipfile, hostile ones included.

  package_zip.py OUT files NAME=PATH...   entries NAME holding the bytes of PATH
  package_zip.py OUT hostile TOKEN        entries whose names try to leave the folder, a link
  package_zip.py OUT bomb MEGABYTES       CREATE_TABLE.sql of that many zero megabytes, deflated
  package_zip.py OUT many COUNT           COUNT tiny entries
"""
import stat
import sys
import zipfile

out, kind = sys.argv[1], sys.argv[2]
with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as z:
    if kind == "files":
        for spec in sys.argv[3:]:
            name, _, path = spec.partition("=")
            with open(path, "rb") as f:
                z.writestr(name, f.read())
    elif kind == "hostile":
        token = sys.argv[3]
        for name in ["../" + token + "_INSERT.fds", "../../" + token + ".fr3", "/tmp/" + token + "_INSERT.fds",
                     "C:\\" + token + "_INSERT.fds", "C:" + token + "_INSERT.fds", "sub\\..\\..\\" + token + "_x.fr3",
                     "..\\" + token + "_INSERT.fds", "sub/CREATE_TABLE.sql"]:
            z.writestr(name, "CREATE TABLE SALES (X INTEGER);\n")
        link = zipfile.ZipInfo("CREATE_TABLE.sql")
        link.create_system = 3
        link.external_attr = (stat.S_IFLNK | 0o777) << 16
        z.writestr(link, "/etc/passwd")
        link = zipfile.ZipInfo(token + "_INSERT.fds")
        link.create_system = 3
        link.external_attr = (stat.S_IFLNK | 0o777) << 16
        z.writestr(link, "../../" + token + "_target")
    elif kind == "bomb":
        megabyte = b"\0" * (1 << 20)
        with z.open("CREATE_TABLE.sql", "w", force_zip64=True) as entry:
            for _ in range(int(sys.argv[3])):
                entry.write(megabyte)
    elif kind == "many":
        for i in range(int(sys.argv[3])):
            z.writestr("t/%d.fr3" % i, "")
