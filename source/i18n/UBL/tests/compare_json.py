#!/usr/bin/env python3
"""Compares JSON samples with the JSON written back from the record tree, using Python's own JSON
parser: every member of a sample must come back with the same value, and nothing else may be
written. Key order does not matter; numbers compare by value, Booleans only with Booleans.

Usage: compare_json.py <sample.json> <output.json> [<sample.json> <output.json> ...]
"""
import json
import sys


def same_scalar(a, b):
    if isinstance(a, bool) or isinstance(b, bool):
        return a is b
    if isinstance(a, (int, float)) and isinstance(b, (int, float)):
        return a == b
    return type(a) is type(b) and a == b


def compare(sample, output, path, errors):
    if isinstance(sample, dict):
        if not isinstance(output, dict):
            errors.append('%s: an object was written as %r' % (path, output))
            return
        for key, value in sample.items():
            if key not in output:
                errors.append('%s/%s: missing' % (path, key))
            else:
                compare(value, output[key], '%s/%s' % (path, key), errors)
        for key in output:
            if key not in sample:
                errors.append('%s/%s: written but not in the sample' % (path, key))
    elif isinstance(sample, list):
        if not isinstance(output, list) or len(sample) != len(output):
            errors.append('%s: %d items, written %r' % (path, len(sample), output))
            return
        for i, (a, b) in enumerate(zip(sample, output)):
            compare(a, b, '%s[%d]' % (path, i), errors)
    elif not same_scalar(sample, output):
        errors.append('%s: %r != %r' % (path, sample, output))


def main():
    failed = False
    for sample_path, output_path in zip(sys.argv[1::2], sys.argv[2::2]):
        with open(sample_path, encoding='utf-8-sig') as f:
            sample = json.load(f)
        with open(output_path, encoding='utf-8') as f:
            output = json.load(f)
        errors = []
        compare(sample, output, '', errors)
        for e in errors[:20]:
            print('%s: %s' % (sample_path, e))
        failed = failed or bool(errors)
    sys.exit(1 if failed else 0)


if __name__ == '__main__':
    main()
