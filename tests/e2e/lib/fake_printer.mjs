// A fake network receipt printer for scenarios: it reads each connection to
// its end, then closes (after `holdMs`, for a slow printer), and keeps what
// every connection sent, in the order the connections came.
import net from 'node:net';

export class FakePrinter {
  constructor({ holdMs = 0 } = {}) {
    this.jobs = [];  // per connection: { chunks, done }
    this.server = net.createServer((socket) => {
      const job = { chunks: [], done: false };
      this.jobs.push(job);
      socket.on('data', (chunk) => job.chunks.push(chunk));
      socket.on('end', () => {
        job.done = true;
        if (holdMs > 0) setTimeout(() => socket.end(), holdMs); else socket.end();
      });
      socket.on('error', () => { job.done = true; });
    });
  }

  listen(port, host) {
    return new Promise((resolve) => this.server.listen(port, host, () => resolve(this.server.address().port)));
  }

  // The bytes of connection `index`.
  bytes(index) {
    return Buffer.concat(this.jobs[index].chunks);
  }

  // Waits (bounded) until `count` connections have ended.
  async waitForJobs(count, timeoutMs = 10000) {
    const deadline = Date.now() + timeoutMs;
    while (!(this.jobs.length >= count && this.jobs.slice(0, count).every((j) => j.done)) && Date.now() < deadline) {
      await new Promise((resolve) => setTimeout(resolve, 50));
    }
  }

  close() {
    return new Promise((resolve) => this.server.close(resolve));
  }
}
