#!/usr/bin/env python3
"""Compares a JSON sample with the JSON written back from the record tree, using Python's own
JSON parser. Every member of the sample that the tree covers must come back equal; members the
tree does not cover must be absent from the output; the output may hold nothing else.

Usage: compare_json.py <invoice-json.txt> <sample.json> <output.json> [<sample.json> <output.json> ...]
"""
import json
import sys


def parse_tree(path):
    shapes, root = {}, {'_D': None, '_A': None, '_B': None}
    stack, refs = [], []
    for raw in open(path, encoding='utf-8'):
        if not raw.strip() or raw.lstrip().startswith('#'):
            continue
        indent = len(raw) - len(raw.lstrip(' '))
        body = raw.strip()
        while stack and stack[-1][0] >= indent:
            stack.pop()
        parent = stack[-1][1] if stack else None
        if '=' in body and ':' not in body:
            parent[body.split('=')[0].strip()] = None
            continue
        key, _, rest = body.partition(':')
        key, rest = key.strip(), rest.split()
        node = {}
        if rest == ['text']:
            node = {'_': None}
        elif rest == ['amount']:
            node = {'_': None, 'currencyID': None}
        elif rest and rest[0] == '_':
            node = {k: None for k in ['_'] + rest[2:]}
        elif rest and rest[0].startswith('@'):
            refs.append((parent, key, rest[0][1:]))
        if key.startswith('@'):
            shapes[key[1:]] = node
        elif parent is None:
            root[key] = node
        else:
            parent[key] = node
        stack.append((indent, node))
    for parent, key, shape in refs:
        parent[key] = shapes[shape]
    return root


def same_scalar(a, b):
    if isinstance(a, bool) or isinstance(b, bool):
        return a is b
    if isinstance(a, (int, float)) and isinstance(b, (int, float)):
        return abs(a - b) <= 1e-9 * max(1.0, abs(a))
    return a == b


def compare(sample, output, node, path, errors):
    if not isinstance(output, dict):
        errors.append('%s: not an object' % path)
        return
    for key, value in sample.items():
        if key not in node:
            if key in output:
                errors.append('%s/%s: not in the tree but written' % (path, key))
            continue
        if key not in output:
            errors.append('%s/%s: missing' % (path, key))
            continue
        child = node[key]
        if child is None:
            if not same_scalar(value, output[key]):
                errors.append('%s/%s: %r != %r' % (path, key, value, output[key]))
            continue
        if len(value) != len(output[key]):
            errors.append('%s/%s: %d items != %d' % (path, key, len(value), len(output[key])))
            continue
        for i, (a, b) in enumerate(zip(value, output[key])):
            compare(a, b, child, '%s/%s[%d]' % (path, key, i), errors)
    for key in output:
        if key not in sample:
            errors.append('%s/%s: written but not in the sample' % (path, key))


def main():
    tree = parse_tree(sys.argv[1])
    failed = False
    for sample_path, output_path in zip(sys.argv[2::2], sys.argv[3::2]):
        with open(sample_path, encoding='utf-8-sig') as f:
            sample = json.load(f)
        with open(output_path, encoding='utf-8') as f:
            output = json.load(f)
        errors = []
        compare(sample, output, tree, '', errors)
        for e in errors[:20]:
            print('%s: %s' % (sample_path, e))
        failed = failed or bool(errors)
    sys.exit(1 if failed else 0)


if __name__ == '__main__':
    main()
