#!/usr/bin/env python3
"""Prints each element path (with its attribute names) of a document that none of the given
sample documents uses; exits 1 when there is any. Usage: element_paths.py DOC SAMPLE..."""
import sys
import xml.etree.ElementTree as ET


def paths(file):
    found = set()

    def walk(element, parent):
        path = parent + "/" + element.tag.split("}")[-1]
        attributes = ",".join(sorted(a.split("}")[-1] for a in element.attrib))
        found.add(path + ("[" + attributes + "]" if attributes else ""))
        for child in element:
            walk(child, path)

    walk(ET.parse(file).getroot(), "")
    return found


known = set().union(*(paths(sample) for sample in sys.argv[2:]))
unknown = sorted(paths(sys.argv[1]) - known)
for path in unknown:
    print(path)
sys.exit(1 if unknown else 0)
