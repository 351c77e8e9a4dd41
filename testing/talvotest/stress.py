"""Stress runs: workers on threads of their own beside processes that keep the CPUs busy."""
import multiprocessing
import threading


def _spin(stop):
    while not stop.is_set():
        pass


def run_beside_busy(workers, busy):
    """Runs each callable of `workers` on a thread of its own while `busy` processes spin on the CPUs, as a busy
    test suite or build does; returns once every worker has ended (the spinning processes end with them)."""
    stop = multiprocessing.Event()
    spinners = [multiprocessing.Process(target=_spin, args=(stop,)) for _ in range(busy)]
    for s in spinners:
        s.start()
    threads = [threading.Thread(target=w) for w in workers]
    try:
        for t in threads:
            t.start()
        for t in threads:
            t.join()
    finally:
        stop.set()
        for s in spinners:
            s.join()
