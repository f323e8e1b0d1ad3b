#!/usr/bin/env python3
"""A real SMTP server for the mail tests (aiosmtpd) on 127.0.0.1.

Listens on a free port and prints it on the first line of stdout. Every
greeting, STARTTLS, AUTH attempt and accepted message is appended to the
--log file as one JSON object per line. Ends when stdin closes.

Options shape the server: --tls CERT KEY offers STARTTLS; --user/--password
accept AUTH (CRAM-MD5 is added by the handler, LOGIN and PLAIN are
aiosmtpd's own); --mechs replaces the advertised AUTH list ("none" drops the
line); --refuse-ehlo answers EHLO with 502; --refuse-starttls offers STARTTLS
but answers it with 454; --lenient-helo accepts a greeting
without a name; --reject-rcpt refuses recipients containing a text.
"""
import argparse
import asyncio
import binascii
import email
import hmac
import json
import ssl
import sys

from aiosmtpd.smtp import MISSING, SMTP, AuthResult

CHALLENGE = "<1896.697170952@postoffice.reston.mci.net>"


def message_parts(raw):
    """The MIME leaves of a message, decoded as a mail reader would."""
    parts = []
    for part in email.message_from_bytes(raw).walk():
        if part.is_multipart():
            continue
        payload = part.get_payload(decode=True) or b""
        parts.append({"type": part.get_content_type(), "filename": part.get_filename() or "",
                      "charset": part.get_content_charset() or "", "payload": payload.hex(),
                      "text": payload.decode(part.get_content_charset() or "latin-1", "replace")})
    return parts


def uu_blocks(text):
    """The uuencoded files in a plain body: name and decoded bytes."""
    blocks, current = [], None
    for line in text.split("\r\n"):
        if current is None and line.startswith("begin "):
            current = {"name": line.split(" ", 2)[2], "payload": b""}
        elif current is not None and line == "end":
            current["payload"] = current["payload"].hex()
            blocks.append(current)
            current = None
        elif current is not None:
            current["payload"] += binascii.a2b_uu(line)
    return blocks


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--log", required=True)
    parser.add_argument("--tls", nargs=2, metavar=("CERT", "KEY"))
    parser.add_argument("--user", default="")
    parser.add_argument("--password", default="")
    parser.add_argument("--mechs")
    parser.add_argument("--refuse-ehlo", action="store_true")
    parser.add_argument("--refuse-starttls", action="store_true")
    parser.add_argument("--lenient-helo", action="store_true")
    parser.add_argument("--reject-rcpt")
    opts = parser.parse_args()
    log = open(opts.log, "a", encoding="utf-8")

    def record(**event):
        log.write(json.dumps(event) + "\n")
        log.flush()

    class Handler:
        async def handle_EHLO(self, server, session, envelope, hostname, responses):
            session.host_name = hostname
            if opts.mechs is not None:
                responses = [r for r in responses if not r[4:].upper().startswith("AUTH")]
                if opts.mechs != "none":
                    responses.insert(len(responses) - 1, "250-AUTH " + opts.mechs)
            return responses

        async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
            if opts.reject_rcpt and opts.reject_rcpt in address:
                return "550 5.1.1 No such user"
            envelope.rcpt_tos.append(address)
            return "250 OK"

        async def handle_DATA(self, server, session, envelope):
            content = envelope.original_content.decode("latin-1")
            record(ev="DATA", mail_from=envelope.mail_from, rcpt=envelope.rcpt_tos, content=content,
                   parts=message_parts(envelope.original_content), uu=uu_blocks(content),
                   tls=server._tls_protocol is not None, auth=bool(session.authenticated))
            return "250 OK"

        async def auth_CRAM__MD5(self, server, args):
            answer = await server.challenge_auth(CHALLENGE)
            if answer is MISSING:
                return AuthResult(success=False, handled=True)
            user, _, digest = answer.decode("latin-1").partition(" ")
            expected = hmac.new(opts.password.encode(), CHALLENGE.encode(), "md5").hexdigest()
            ok = user == opts.user and hmac.compare_digest(digest, expected)
            record(ev="AUTH-RESULT", mech="CRAM-MD5", user=user, ok=ok)
            return AuthResult(success=ok, handled=False)

    def authenticator(server, session, envelope, mechanism, data):
        user = data.login.decode("latin-1")
        ok = user == opts.user and data.password.decode("latin-1") == opts.password
        record(ev="AUTH-RESULT", mech=mechanism, user=user, ok=ok)
        return AuthResult(success=ok, handled=False)

    class PeerSMTP(SMTP):
        async def smtp_EHLO(self, hostname):
            record(ev="EHLO", arg=hostname, tls=self._tls_protocol is not None)
            if opts.refuse_ehlo:
                await self.push("502 5.5.2 Command not implemented")
                return
            await super().smtp_EHLO(hostname or ("unnamed" if opts.lenient_helo else ""))

        async def smtp_HELO(self, hostname):
            record(ev="HELO", arg=hostname)
            await super().smtp_HELO(hostname or ("unnamed" if opts.lenient_helo else ""))

        async def smtp_STARTTLS(self, arg):
            record(ev="STARTTLS")
            if opts.refuse_starttls:
                await self.push("454 4.7.0 TLS not available due to temporary reason")
                return
            await super().smtp_STARTTLS(arg)

        async def smtp_AUTH(self, arg):
            record(ev="AUTH", mech=arg.split(" ")[0] if arg else "")
            await super().smtp_AUTH(arg)

    tls_context = None
    if opts.tls:
        tls_context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        tls_context.load_cert_chain(opts.tls[0], opts.tls[1])

    def factory():
        return PeerSMTP(Handler(), hostname="peer.test", tls_context=tls_context,
                        auth_require_tls=False, authenticator=authenticator)

    loop = asyncio.new_event_loop()
    asyncio.set_event_loop(loop)
    server = loop.run_until_complete(loop.create_server(factory, "127.0.0.1", 0))
    print(server.sockets[0].getsockname()[1], flush=True)

    def stdin_closed():
        if not sys.stdin.buffer.read1(4096):
            loop.stop()

    loop.add_reader(sys.stdin.fileno(), stdin_closed)
    loop.run_forever()


if __name__ == "__main__":
    main()
