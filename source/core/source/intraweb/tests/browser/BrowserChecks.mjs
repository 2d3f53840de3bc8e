// The browser tests' named checks: each runs on after a failure, and the process ends with the
// count of failures as its verdict. Also starts the test hosts.
import readline from "node:readline";
import { spawn } from "node:child_process";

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

// Starts a test host that prints "PORT <n>" and runs until its standard input closes; resolves to
// the process and its port.
export async function startHost(hostPath, args = []) {
  const host = spawn(hostPath, args, { stdio: ["pipe", "pipe", "inherit"] });
  const port = await new Promise((resolve, reject) => {
    const lines = readline.createInterface({ input: host.stdout });
    lines.on("line", (line) => {
      const m = /^PORT (\d+)/.exec(line);
      if (m) resolve(Number(m[1]));
    });
    host.on("exit", (code) => reject(new Error(`test host ended with ${code}`)));
  });
  return { host, port };
}
