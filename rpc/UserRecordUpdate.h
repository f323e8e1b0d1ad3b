// Sending a change of the logged-on user's own record.
#pragma once

class TBrowserClient;
class TEnumUser;

// Sends the user's record to the server (UserUpdate) with the user's
// workgroup memberships and an empty password, so the server keeps the
// account's password as it is: a record change never carries a password.
void SendUserRecord(TBrowserClient& client, const TEnumUser& user);
