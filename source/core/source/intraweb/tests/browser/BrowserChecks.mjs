// The browser tests' named checks: each runs on after a failure, and the process ends with the
// count of failures as its verdict.
let failures = 0;

export async function check(name, fn) {
  try {
    await fn();
    console.log(`ok - ${name}`);
  } catch (e) {
    failures++;
    console.log(`FAILED - ${name}: ${e && e.stack ? e.stack : e}`);
  }
}

export function expectEqual(actual, expected, what) {
  if (actual !== expected) throw new Error(`${what}: expected ${JSON.stringify(expected)}, got ${JSON.stringify(actual)}`);
}

export function failureCount() {
  return failures;
}
