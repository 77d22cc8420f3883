"""A real FTP server for the tests: one user in its own folder, on 127.0.0.1
at a free port. Prints the port on stdout once it accepts connections.

The password comes from the environment (OVRA_FTP_PASSWORD), never the
command line."""

import argparse
import logging
import os
import sys

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler, ThrottledDTPHandler
from pyftpdlib.servers import FTPServer


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", required=True)
    parser.add_argument("--user", required=True)
    parser.add_argument("--throttle", type=int, default=0,
                        help="bytes per second on data connections, 0 for full speed")
    parser.add_argument("--tls-cert", help="PEM file with certificate and key: offer AUTH TLS")
    parser.add_argument("--no-rename", action="store_true",
                        help="refuse RNFR and RNTO, as some servers do")
    parser.add_argument("--no-dot-names", action="store_true",
                        help="refuse to store names beginning with a dot (553), as pure-ftpd -x does")
    parser.add_argument("--no-size", action="store_true",
                        help="answer no SIZE, so a download's size is not known before it comes")
    parser.add_argument("--dot-name-reply", default="553 Prohibited file name: %s",
                        help="the reply refusing a dot name")
    for option in ("size", "listing", "delete", "overwrite", "passive"):
        parser.add_argument("--refuse-" + option, action="store_true",
                            help="refuse it with 550, as a server's rules may")
    parser.add_argument("--break-store-after", type=int, default=0,
                        help="drop the connection once a store has received this many bytes")
    args = parser.parse_args()

    # Warnings only, to stderr (the test's output); a chatty server would
    # drown the test log.
    logging.basicConfig(level=logging.WARNING, stream=sys.stderr)

    authorizer = DummyAuthorizer()
    # "f" is the permission to rename.
    perm = "elradmwMT" if args.no_rename else "elradfmwMT"
    authorizer.add_user(args.user, os.environ.get("OVRA_FTP_PASSWORD", ""), args.root,
                        perm=perm)

    base = FTPHandler
    if args.tls_cert:
        from pyftpdlib.handlers import TLS_FTPHandler
        base = TLS_FTPHandler

    denied = "550 Operation not permitted"

    class Handler(base):
        def ftp_STOR(self, file, mode="w"):
            if args.no_dot_names and os.path.basename(file).startswith("."):
                reply = args.dot_name_reply
                self.respond(reply % os.path.basename(file) if "%s" in reply else reply)
                return
            if args.refuse_overwrite and os.path.exists(file):
                self.respond("550 %s: Overwrite permission denied" % os.path.basename(file))
                return
            return super().ftp_STOR(file, mode)

        def ftp_RNTO(self, path):
            if args.refuse_overwrite and os.path.exists(path):
                self.respond("550 %s: Rename permission denied" % os.path.basename(path))
                return
            return super().ftp_RNTO(path)

        def ftp_SIZE(self, path):
            if args.no_size:
                self.respond("502 Command not implemented.")
                return
            if args.refuse_size:
                self.respond(denied)
                return
            return super().ftp_SIZE(path)

        def ftp_DELE(self, path):
            if args.refuse_delete:
                self.respond(denied)
                return
            return super().ftp_DELE(path)

        def ftp_PASV(self, line):
            if args.refuse_passive:
                self.respond("500 Passive mode not allowed")
                return
            return super().ftp_PASV(line)

        def ftp_EPSV(self, line):
            if args.refuse_passive:
                self.respond("500 Passive mode not allowed")
                return
            return super().ftp_EPSV(line)

    if args.refuse_listing:
        for command in ("NLST", "LIST", "MLSD"):
            setattr(Handler, "ftp_" + command,
                    lambda self, path, _c=command: self.respond(denied))

    Handler.authorizer = authorizer
    Handler.banner = "OVRA test server ready."
    Handler.auth_failed_timeout = 0.1  # a refused login answers at once
    if args.tls_cert:
        Handler.certfile = args.tls_cert
    if args.throttle > 0:
        class SlowData(ThrottledDTPHandler):
            read_limit = args.throttle
            write_limit = args.throttle
        Handler.dtp_handler = SlowData
    if args.break_store_after > 0:
        class BreakingData(Handler.dtp_handler):
            ac_in_buffer_size = 64  # small reads: the break comes mid-file

            def handle_read(self):
                super().handle_read()
                if self.receive and self.tot_bytes_received >= args.break_store_after:
                    self.file_obj.flush()
                    self.cmd_channel.close()

            handle_read_event = handle_read
        Handler.dtp_handler = BreakingData

    server = FTPServer(("127.0.0.1", 0), Handler)
    print(server.address[1], flush=True)
    server.serve_forever(handle_exit=False)


if __name__ == "__main__":
    main()
