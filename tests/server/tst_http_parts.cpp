// The HTTP API's parts without a device: the readers of paths and bodies, the access rule, the
// token store, and the server itself on the loopback over a session with no device behind it,
// for what needs no device: the token rule beyond the loopback (through the peer-address seam),
// the bounds, the WebSocket refusals, names and locks.
#include "device/device_session.h"
#include "routing/routing_model.h"
#include "server/access_token.h"
#include "server/api_access.h"
#include "server/api_requests.h"
#include "server/control_service.h"
#include "server/http_api_server.h"
#include "server/http_client.h"
#include "server/http_limits.h"

#include <QFile>
#include <QJsonArray>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace {

// Checks the HTTP API at two levels. Table-driven slots hand literal bodies, paths and access
// facts straight to the parsers and the access rule, then compare the result and a fragment of the
// error text. The other server slots build a Rig of their own, send it real HTTP and WebSocket
// traffic, and look both at the answer and at the routing model or lock table behind it, so a
// refusal must also leave the state alone. One random token, made here once per run, is shared by
// the Rigs and the requests that should be let in. Ports count from 1 in requests and from 0 in
// the C++ objects, which is why many checks shift by one.
const QByteArray Token = AccessToken::generate();
// Taken from a range reserved for documentation, so it can be neither a loopback address nor a
// real host. It only stands in as the peer and is never connected to.
const QHostAddress Beyond(QStringLiteral("192.0.2.10"));

// The server over a session that is not connected: a 16 x 16 matrix as the routing model knows
// it, no device present.
struct Rig
{
    // The member order matters: service is built from session and routing, and server from
    // service. Members are destroyed in reverse, so the server goes first and the objects it was
    // given outlive it.
    DeviceSession session;
    RoutingModel routing;
    std::unique_ptr<ControlService> service;
    std::unique_ptr<HttpApiServer> server;

    // With fromBeyond the connection still runs over the loopback, but the server's rules see the
    // peer as Beyond. This lets one machine exercise the token rule for remote clients.
    explicit Rig(bool fromBeyond = false)
    {
        // Built before the service and server exist, so that both start with a matrix that already
        // has its ports and default names.
        routing.build(16, 16);
        service = std::make_unique<ControlService>(session, routing);
        ServerOptions options;
        // Port 0 lets the system pick a free port, so several Rigs can live side by side and test
        // runs do not collide. The chosen number is read back through port().
        options.httpPort = 0;
        server =
            std::make_unique<HttpApiServer>(*service, routing, session.boards(), options, Token);
        QString error;
        // A failed listen is only logged and the Rig is still constructed, so the warning is the
        // place to look when every request of a test fails.
        if (!server->listen(&error))
            qWarning("%s", qPrintable(error));
        // The function ignores the real address and answers Beyond for each peer. It is set before
        // the constructor returns, so no request of a test can be judged by the loopback address
        // first.
        if (fromBeyond)
            server->setPeerAddressForRules([](const QHostAddress &) { return Beyond; });
    }
    quint16 port() const { return server->port(); }
    // Sends no client id and no token unless headers carries them, which the tests use to provoke
    // refusals.
    HttpReply put(const QByteArray &path, const QByteArray &body, const HeaderList &headers = {})
    {
        return httpRequest(port(), "PUT", path, body, headers);
    }
};

// Builds the header by which a lock request says who is asking. The lock tests pass different ids
// to act as different clients from one process.
HeaderList client(const QByteArray &id)
{
    return {{"X-Client-Id", id}};
}

HeaderList bearer(const QByteArray &token)
{
    return {{"Authorization", "Bearer " + token}};
}

} // namespace

// Qt Test runs the private slots in the order they are declared. A slot named like another plus
// _data is not a test itself: it fills the table, and the other slot then runs once per row.
class TestHttpParts : public QObject
{
    Q_OBJECT

private slots:
    void readsRouteBodies_data();
    void readsRouteBodies();
    void readsNameAndLockBodies_data();
    void readsNameAndLockBodies();
    void readsPaths_data();
    void readsPaths();
    void accessRule_data();
    void accessRule();
    void tokenKeptForItsOwnerOnly();
    void tokenComparison();

    void tokenRuleBeyondTheLoopback();
    void pathsAndMethods_data();
    void pathsAndMethods();
    void bodyBounds();
    void webSocketRefusedWith1008_data();
    void webSocketRefusedWith1008();
    void locksBelongToTheirClient();
    void namesChangeAndBadNamesChangeNothing();
    void routesNeedTheDevice();
    void clientLimit();
};

// An empty error column means that the body must be accepted. Where it is filled, the routes and
// group columns are not looked at.
void TestHttpParts::readsRouteBodies_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("routes"); // "output:input ..." counted from 1, or empty
    QTest::addColumn<bool>("group");
    QTest::addColumn<QString>("error"); // a part of the error

    QTest::newRow("one") << QByteArray(R"({"routes":[{"output":5,"input":3}]})") << "5:3" << false
                         << "";
    // Uses the highest and lowest port on both sides, so a bound that is off by one in either
    // direction would show here.
    QTest::newRow("several, group")
        << QByteArray(
               R"({"routes":[{"output":1,"input":16},{"output":16,"input":1}],"wall":"group"})")
        << "1:16 16:1" << true << "";
    QTest::newRow("not JSON") << QByteArray("{routes") << "" << false << "not JSON";
    QTest::newRow("array") << QByteArray("[]") << "" << false << "JSON object";
    QTest::newRow("no routes") << QByteArray("{}") << "" << false << "\"routes\" must be";
    QTest::newRow("empty list") << QByteArray(R"({"routes":[]})") << "" << false << "at least one";
    // An unknown field is refused instead of ignored. Otherwise this slip would route without the
    // wall rule the caller meant to ask for.
    QTest::newRow("misspelt field")
        << QByteArray(R"({"routes":[{"output":1,"input":1}],"wal":"group"})") << "" << false
        << "unknown field \"wal\"";
    QTest::newRow("bad wall") << QByteArray(R"({"routes":[{"output":1,"input":1}],"wall":"all"})")
                              << "" << false << "\"wall\" may only be";
    // A number in quotes is not converted, even though its text would read as a valid output.
    QTest::newRow("text number") << QByteArray(R"({"routes":[{"output":"5","input":3}]})") << ""
                                 << false << "whole number in route 1";
    // 5.5 must be refused, not cut down to output 5, which would switch a port the caller did not
    // name.
    QTest::newRow("fraction") << QByteArray(R"({"routes":[{"output":5.5,"input":3}]})") << ""
                              << false << "whole number";
    QTest::newRow("output 0") << QByteArray(R"({"routes":[{"output":0,"input":3}]})") << "" << false
                              << "no output 0";
    // The first route is good and only the second is out of range, yet the whole request is
    // refused. The error counts routes from 1 so the caller can find the bad one.
    QTest::newRow("input beyond")
        << QByteArray(R"({"routes":[{"output":1,"input":1},{"output":2,"input":17}]})") << ""
        << false << "no input 17 in route 2: the matrix has 16 inputs";
    QTest::newRow("input missing")
        << QByteArray(R"({"routes":[{"output":2}]})") << "" << false << "\"input\" is missing";
    // The two routes ask for different inputs on output 2, so no order of applying them could
    // satisfy both.
    QTest::newRow("output twice")
        << QByteArray(R"({"routes":[{"output":2,"input":1},{"output":2,"input":3}]})") << ""
        << false << "output 2 is named twice";
}

// Parses the row's body for a 16 x 16 matrix and turns the result back into the table's text form,
// so a whole list of routes is compared in one step.
void TestHttpParts::readsRouteBodies()
{
    QFETCH(QByteArray, body);
    QFETCH(QString, routes);
    QFETCH(bool, group);
    QFETCH(QString, error);
    QString why;
    const std::optional<ApiRequests::RouteRequest> request =
        ApiRequests::parseRoutes(body, 16, 16, &why);
    // A refusal must give both an empty optional and a reason. The return is needed because the
    // code below dereferences the request.
    if (!error.isEmpty()) {
        QVERIFY(!request);
        QVERIFY2(why.contains(error), qPrintable(why));
        return;
    }
    QVERIFY2(request, qPrintable(why));
    QStringList pairs;
    // Parsed ports count from 0: output 5 and input 3 in the body arrive as 4 and 2, and adding 1
    // gives "5:3" again.
    for (const RoutePair &route : request->routes)
        pairs.append(QStringLiteral("%1:%2").arg(route.output + 1).arg(route.input + 1));
    QCOMPARE(pairs.join(QLatin1Char(' ')), routes);
    // With group false this only demands some rule other than WholeGroup; it does not pin down
    // which one.
    QCOMPARE(request->wallRule == WallRule::WholeGroup, group);
}

// The kind column picks the parser: "name" goes to parseName, anything else to parseLock.
void TestHttpParts::readsNameAndLockBodies_data()
{
    QTest::addColumn<QByteArray>("kind");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("read"); // the name, or "lock", "unlock", "force"
    QTest::addColumn<QString>("error");

    QTest::newRow("name") << QByteArray("name") << QByteArray(R"({"name":"Camera 一"})")
                          << "Camera 一"
                          << "";
    QTest::newRow("empty name") << QByteArray("name") << QByteArray(R"({"name":""})") << ""
                                << "may not be empty";
    // The raw strings supply the JSON around the name, so the body is well formed and only the
    // length is at fault: 260 characters, one more than the 259 allowed.
    QTest::newRow("name too long")
        << QByteArray("name") << QByteArray(R"({"name":")" + QByteArray(260, 'x') + R"("})") << ""
        << "at most 259";
    QTest::newRow("name a number") << QByteArray("name") << QByteArray(R"({"name":5})") << ""
                                   << "must be a string";
    QTest::newRow("lock") << QByteArray("lock") << QByteArray(R"({"locked":true})") << "lock"
                          << "";
    QTest::newRow("unlock") << QByteArray("lock") << QByteArray(R"({"locked":false})") << "unlock"
                            << "";
    QTest::newRow("force") << QByteArray("lock") << QByteArray(R"({"locked":false,"force":true})")
                           << "force"
                           << "";
    // Force only makes sense for ending somebody's lock, so combining it with taking one is
    // refused rather than having one of the two fields win silently.
    QTest::newRow("lock and force")
        << QByteArray("lock") << QByteArray(R"({"locked":true,"force":true})") << ""
        << "goes with \"locked\": false";
    QTest::newRow("locked text") << QByteArray("lock") << QByteArray(R"({"locked":"yes"})") << ""
                                 << "true or false";
}

// Reduces both parsers to the same three facts, success, reason and a short text, so that one set
// of checks serves both kinds of row.
void TestHttpParts::readsNameAndLockBodies()
{
    QFETCH(QByteArray, kind);
    QFETCH(QByteArray, body);
    QFETCH(QString, read);
    QFETCH(QString, error);
    QString why;
    QString got;
    bool ok = false;
    if (kind == "name") {
        const std::optional<QString> name = ApiRequests::parseName(body, &why);
        ok = name.has_value();
        got = name.value_or(QString());
    } else {
        const std::optional<ApiRequests::LockRequest> lock = ApiRequests::parseLock(body, &why);
        ok = lock.has_value();
        // Force is tested first because a forced request also has locked false and would otherwise
        // be reported as a plain "unlock".
        if (lock)
            got = lock->force ? "force" : lock->locked ? "lock" : "unlock";
    }
    // Succeeding and expecting no error must go together. On a refusal got stays empty, matching
    // the empty read column.
    QCOMPARE(ok, error.isEmpty());
    // Any string contains the empty string, so this line demands something only in the rows that
    // expect an error.
    QVERIFY2(why.contains(error), qPrintable(why));
    QCOMPARE(got, read);
}

// The paths are read for 16 outputs and 8 inputs. The unequal sides reveal a port checked against
// the wrong one: output 16 is valid while input 9 is not.
void TestHttpParts::readsPaths_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("endpoint"); // -1: none
    QTest::addColumn<int>("port");     // counted from 1
    QTest::addColumn<QString>("error");

    using E = ApiRequests::Endpoint;
    QTest::newRow("state") << "/api/v1/state" << int(E::State) << 0 << "";
    QTest::newRow("routes") << "/api/v1/routes" << int(E::Routes) << 0 << "";
    QTest::newRow("events") << "/api/v1/events" << int(E::Events) << 0 << "";
    QTest::newRow("output name") << "/api/v1/names/outputs/16" << int(E::OutputName) << 16 << "";
    QTest::newRow("input name") << "/api/v1/names/inputs/8" << int(E::InputName) << 8 << "";
    QTest::newRow("lock") << "/api/v1/locks/1" << int(E::Lock) << 1 << "";
    QTest::newRow("input beyond") << "/api/v1/names/inputs/9" << -1 << 0
                                  << "no input 9: the matrix has 8 inputs";
    QTest::newRow("lock 0") << "/api/v1/locks/0" << -1 << 0 << "no output 0";
    // The sign makes the number invalid although 3 itself is in range, and the error quotes the
    // text as it was sent.
    QTest::newRow("signed") << "/api/v1/locks/+3" << -1 << 0 << "no output +3";
    QTest::newRow("unknown") << "/api/v1/status" << -1 << 0 << "no such path";
    QTest::newRow("outside") << "/index.html" << -1 << 0 << "/api/v1/";
}

void TestHttpParts::readsPaths()
{
    QFETCH(QString, path);
    QFETCH(int, endpoint);
    QFETCH(int, port);
    QFETCH(QString, error);
    const ApiRequests::Target target = ApiRequests::parsePath(path, 16, 8);
    // An empty endpoint is mapped to -1, the table's mark for a path that leads nowhere.
    QCOMPARE(target.endpoint ? int(*target.endpoint) : -1, endpoint);
    // State, routes and events have no port, marked 0 in the table, so theirs is not compared. For
    // the others the parsed port counts from 0: path number 16 is read as 15.
    if (endpoint >= 0 && port > 0)
        QCOMPARE(target.port + 1, port);
    QVERIFY2(target.error.contains(error), qPrintable(target.error));
}

// Status 0 means allowed. In these rows 401 answers a missing or unacceptable token, and 403 a
// foreign Host or Origin, which no token makes up for.
void TestHttpParts::accessRule_data()
{
    QTest::addColumn<bool>("local");
    QTest::addColumn<QByteArray>("authorization");
    QTest::addColumn<QByteArray>("queryToken"); // "-" for none
    QTest::addColumn<QByteArray>("host");
    QTest::addColumn<QByteArray>("origin");
    QTest::addColumn<int>("status");

    // Freshly generated, so it has the form of a real token and can only be refused for its value.
    const QByteArray wrong = AccessToken::generate();
    QTest::newRow("loopback") << true << QByteArray() << QByteArray("-")
                              << QByteArray("127.0.0.1:8080") << QByteArray() << 0;
    QTest::newRow("loopback by name") << true << QByteArray() << QByteArray("-")
                                      << QByteArray("localhost:8080") << QByteArray() << 0;
    // The origin is accepted because its host and port are those of the Host header, as for a page
    // this server delivered itself.
    QTest::newRow("loopback, panel's origin")
        << true << QByteArray() << QByteArray("-") << QByteArray("[::1]:8080")
        << QByteArray("http://[::1]:8080") << 0;
    // A loopback peer is not enough. A browser on this machine can reach the server under a
    // foreign name that resolves to it, and the Host header is what gives that away.
    QTest::newRow("loopback, another site's name")
        << true << QByteArray() << QByteArray("-") << QByteArray("attacker.example:8080")
        << QByteArray() << 403;
    QTest::newRow("loopback, another site's page")
        << true << QByteArray() << QByteArray("-") << QByteArray("127.0.0.1:8080")
        << QByteArray("http://attacker.example") << 403;
    // No token is needed from the loopback, but one that is offered must still be right. A client
    // with an outdated token thus learns of it instead of passing unnoticed.
    QTest::newRow("loopback, wrong token") << true << "Bearer " + wrong << QByteArray("-")
                                           << QByteArray("127.0.0.1:8080") << QByteArray() << 401;
    QTest::newRow("beyond, none") << false << QByteArray() << QByteArray("-")
                                  << QByteArray("192.168.1.5:8080") << QByteArray() << 401;
    QTest::newRow("beyond, bearer") << false << "Bearer " + Token << QByteArray("-")
                                    << QByteArray("192.168.1.5:8080") << QByteArray() << 0;
    // The name of an HTTP authentication scheme is not case-sensitive, so only the token itself
    // must match exactly.
    QTest::newRow("beyond, lower-case scheme") << false << "bearer " + Token << QByteArray("-")
                                               << QByteArray("192.168.1.5") << QByteArray() << 0;
    QTest::newRow("beyond, wrong") << false << "Bearer " + wrong << QByteArray("-")
                                   << QByteArray("192.168.1.5:8080") << QByteArray() << 401;
    // The row relies on a token being longer than 42 characters; with a shorter one, left(42)
    // would return it whole and the request would be allowed.
    QTest::newRow("beyond, truncated") << false << "Bearer " + Token.left(42) << QByteArray("-")
                                       << QByteArray("192.168.1.5") << QByteArray() << 401;
    QTest::newRow("beyond, basic") << false << QByteArray("Basic dTpw") << QByteArray("-")
                                   << QByteArray("192.168.1.5:8080") << QByteArray() << 401;
    QTest::newRow("beyond, query token")
        << false << QByteArray() << Token << QByteArray("192.168.1.5:8080")
        << QByteArray("http://192.168.1.5:8080") << 0;
    // Here a query token is present but empty, which differs from "-", where there is none. It
    // must not count as a match.
    QTest::newRow("beyond, empty query token") << false << QByteArray() << QByteArray()
                                               << QByteArray("192.168.1.5") << QByteArray() << 401;
    // The token is right and the host is the same, but the page comes from port 9000 and the
    // server answers on 8080. A different port is a different origin, hence 403.
    QTest::newRow("beyond, token, another site's page")
        << false << "Bearer " + Token << QByteArray("-") << QByteArray("192.168.1.5:8080")
        << QByteArray("http://192.168.1.5:9000") << 403;
}

void TestHttpParts::accessRule()
{
    QFETCH(bool, local);
    QFETCH(QByteArray, authorization);
    QFETCH(QByteArray, queryToken);
    QFETCH(QByteArray, host);
    QFETCH(QByteArray, origin);
    QFETCH(int, status);
    ApiAccess::Request request;
    request.peerIsLocal = local;
    request.authorization = authorization;
    // The marker "-" keeps an absent token apart from an empty one, since a QByteArray alone would
    // look the same in both cases.
    request.hasQueryToken = queryToken != "-";
    request.queryToken = request.hasQueryToken ? queryToken : QByteArray();
    request.host = host;
    request.origin = origin;
    const ApiAccess::Decision decision = ApiAccess::decide(request, Token);
    QCOMPARE(decision.status, status);
    // A refusal must come with a text for the caller, and an allowed request must not.
    QCOMPARE(decision.error.isEmpty(), status == 0);
}

// Follows one token file through its life in a temporary folder: created, loaded again, loosened,
// replaced and damaged. Each step works on the file the one before left behind, so their order
// cannot be changed freely.
void TestHttpParts::tokenKeptForItsOwnerOnly()
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QString::fromLatin1(AccessToken::FileName));
    const AccessToken::Loaded first = AccessToken::loadOrCreate(folder.path(), false);
    QVERIFY2(first.ok(), qPrintable(first.error));
    QVERIFY(first.created);
    QVERIFY(AccessToken::isWellFormed(first.token));
    const QFileDevice::Permissions ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                            QFileDevice::ReadOther | QFileDevice::WriteOther;
    // Only the owner, group and other bits are compared. Qt may also report bits for the current
    // user, and without the mask these would make the comparison fail.
    QCOMPARE(QFile::permissions(path) & (ownerOnly | others), ownerOnly);

    // Kept: the same token at the next start, not shown again.
    const AccessToken::Loaded again = AccessToken::loadOrCreate(folder.path(), false);
    QVERIFY(again.ok() && !again.created);
    QCOMPARE(again.token, first.token);

    // A file others could read is tightened.
    QFile::setPermissions(path, ownerOnly | QFileDevice::ReadOther | QFileDevice::ReadGroup);
    // A plain load, with no new token asked for, must repair the permissions too; the check after
    // it looks at the file and not just at the result.
    QVERIFY(AccessToken::loadOrCreate(folder.path(), false).ok());
    QCOMPARE(QFile::permissions(path) & (ownerOnly | others), ownerOnly);

    // Replaced on request.
    const AccessToken::Loaded replaced = AccessToken::loadOrCreate(folder.path(), true);
    QVERIFY(replaced.ok() && replaced.created);
    QVERIFY(replaced.token != first.token);
    QCOMPARE(QFile::permissions(path) & (ownerOnly | others), ownerOnly);

    // A damaged file is reported and left for the user to replace.
    {
        // The inner block ends the life of this QFile, which closes it and writes out its buffer
        // before the next load reads the file.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("not a token\n");
    }
    const AccessToken::Loaded damaged = AccessToken::loadOrCreate(folder.path(), false);
    // A failed load must hand out no token at all, so a caller that overlooks the error cannot go
    // on with half-read content.
    QVERIFY(!damaged.ok() && damaged.token.isEmpty());
    QVERIFY2(damaged.error.contains("--new-token"), qPrintable(damaged.error));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The content must be just what was written above: a load that silently replaced it with a new
    // token would lock out the clients that hold the old one.
    QCOMPARE(file.readAll(), QByteArray("not a token\n"));

    // Without a folder there is nowhere to keep the token, and that is reported as an error.
    QVERIFY(!AccessToken::loadOrCreate(QString(), false).ok());
}

void TestHttpParts::tokenComparison()
{
    const QByteArray token = AccessToken::generate();
    QVERIFY(AccessToken::matches(token, token));
    QByteArray lastDiffers = token;
    // Swaps the last character for one that is sure to differ, 'A' becoming 'B' and anything else
    // 'A', while the length stays the same. A comparison that stops early would miss it.
    lastDiffers[lastDiffers.size() - 1] = lastDiffers.back() == 'A' ? 'B' : 'A';
    QVERIFY(!AccessToken::matches(token, lastDiffers));
    // One character too many and, next, one too few: sharing a beginning must not pass as a match
    // in either direction.
    QVERIFY(!AccessToken::matches(token, token + "x"));
    QVERIFY(!AccessToken::matches(token, token.left(token.size() - 1)));
    QVERIFY(!AccessToken::matches(token, QByteArray()));
    // No token at all lets nobody in, not even with an empty one.
    QVERIFY(!AccessToken::matches(QByteArray(), QByteArray()));
    QVERIFY(AccessToken::generate() != token);
}

// Runs the token rule through the real server, where the table test only asks the deciding
// function: missing, wrong and right token over HTTP, then over the WebSocket, then the loopback
// as the contrast.
void TestHttpParts::tokenRuleBeyondTheLoopback()
{
    Rig rig(true);
    QVERIFY(rig.port());

    const HttpReply none = httpRequest(rig.port(), "GET", "/api/v1/state");
    QCOMPARE(none.status, 401);
    // A 401 has to tell the client which scheme to use, and this header does so.
    QVERIFY(none.headers.contains("WWW-Authenticate: Bearer"));
    QVERIFY(!none.error().isEmpty());
    QCOMPARE(
        httpRequest(rig.port(), "GET", "/api/v1/state", {}, bearer(AccessToken::generate())).status,
        401);
    const HttpReply allowed = httpRequest(rig.port(), "GET", "/api/v1/state", {}, bearer(Token));
    QCOMPARE(allowed.status, 200);
    QCOMPARE(allowed.json().value("matrix").toObject().value("outputs").toInt(), 16);

    // The web panel's files need no token: the panel asks for it.
    rig.server->setPageSource([](const QUrl &url) -> std::optional<HttpApiServer::Page> {
        // Only the root has a page here; nullopt says that the source has nothing for the path.
        if (url.path() == QLatin1String("/"))
            return HttpApiServer::Page{"text/html; charset=utf-8", "<!doctype html>"};
        return std::nullopt;
    });
    const HttpReply page = httpRequest(rig.port(), "GET", "/");
    QCOMPARE(page.status, 200);
    QVERIFY(page.headers.contains("Content-Type: text/html; charset=utf-8"));
    QCOMPARE(page.body, QByteArray("<!doctype html>"));
    // Asked again after the page source is set, to show that opening the panel's files did not
    // open the API along with them.
    QCOMPARE(httpRequest(rig.port(), "GET", "/api/v1/state").status, 401);

    // A change without the token changes nothing.
    QCOMPARE(rig.put("/api/v1/names/outputs/2", R"({"name":"Stage"})").status, 401);
    // Output 2 in the path is index 1 in the model, and it must still have the default name it got
    // from build().
    QCOMPARE(rig.routing.port(1).name, QStringLiteral("Output2"));

    // The WebSocket carries the token in its URL.
    EventClient refused;
    // The result of open() is not checked, because the refusal is read from the close code that
    // follows.
    refused.open(rig.port(), "/api/v1/events");
    QCOMPARE(refused.waitForClose(), 1008);
    EventClient withToken;
    QVERIFY(withToken.open(rig.port(), "/api/v1/events?token=" + Token));
    // The first message on a new stream carries the whole state, so a client needs no separate
    // request to start from.
    const QJsonObject ready = withToken.next();
    QCOMPARE(ready.value("event").toString(), QStringLiteral("ready"));
    QCOMPARE(ready.value("state").toObject().value("outputs").toArray().size(), 16);

    // The same requests from the loopback need no token.
    Rig local;
    QCOMPARE(httpRequest(local.port(), "GET", "/api/v1/state").status, 200);
    EventClient localEvents;
    QVERIFY(localEvents.open(local.port(), "/api/v1/events"));
    QCOMPARE(localEvents.next().value("event").toString(), QStringLiteral("ready"));
}

void TestHttpParts::pathsAndMethods_data()
{
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("header"); // a header the answer must carry

    QTest::newRow("state") << QByteArray("GET") << QByteArray("/api/v1/state") << 200
                           << QByteArray("Content-Type: application/json");
    QTest::newRow("unknown") << QByteArray("GET") << QByteArray("/api/v1/nothing") << 404
                             << QByteArray();
    // The matrix has 16 outputs, so this path leads to nothing. The answer is 404, as for an
    // unknown path, although the method and the body would do.
    QTest::newRow("port beyond") << QByteArray("PUT") << QByteArray("/api/v1/locks/17") << 404
                                 << QByteArray();
    QTest::newRow("state by POST")
        << QByteArray("POST") << QByteArray("/api/v1/state") << 405 << QByteArray("Allow: GET");
    QTest::newRow("routes by GET")
        << QByteArray("GET") << QByteArray("/api/v1/routes") << 405 << QByteArray("Allow: POST");
    // The path exists and GET is the right method, but a plain request cannot become a stream; 426
    // names the protocol to switch to.
    QTest::newRow("events without upgrade") << QByteArray("GET") << QByteArray("/api/v1/events")
                                            << 426 << QByteArray("Upgrade: websocket");
}

void TestHttpParts::pathsAndMethods()
{
    QFETCH(QByteArray, method);
    QFETCH(QByteArray, path);
    QFETCH(int, status);
    QFETCH(QByteArray, header);
    Rig rig;
    // Methods other than GET send an empty JSON object, so the expected status cannot be blamed on
    // a body that is not JSON.
    const HttpReply reply = httpRequest(rig.port(), method, path, method == "GET" ? "" : "{}");
    QCOMPARE(reply.status, status);
    // Rows without an expected header hold an empty array, which any header block contains, so
    // they pass here.
    QVERIFY2(reply.headers.contains(header), reply.headers.constData());
    if (status != 200)
        QVERIFY(!reply.error().isEmpty());
}

void TestHttpParts::bodyBounds()
{
    Rig rig;
    const QByteArray path = "/api/v1/names/outputs/1";
    // At the bound the body is read (and refused for what it says); one byte more is 413.
    const QByteArray atBound(HttpLimits::MaxBodyBytes, ' ');
    QCOMPARE(rig.put(path, atBound).status, 400);
    const HttpReply over = rig.put(path, QByteArray(HttpLimits::MaxBodyBytes + 1, ' '));
    QCOMPARE(over.status, 413);
    QVERIFY2(over.error().contains("65536"), qPrintable(over.error()));

    // Far beyond it the connection is answered 413 and closed before the request is whole.
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), rig.port());
    QTRY_COMPARE_WITH_TIMEOUT(socket.state(), QAbstractSocket::ConnectedState, 5000);
    // Announces 10,000,000 bytes, while the loop below sends at most 40 chunks of 65,536, or
    // 2,621,440. The request can never be complete, so an answer must come from the size alone.
    socket.write("PUT " + path +
                 " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: "
                 "application/json\r\nContent-Length: 10000000\r\n\r\n");
    const QByteArray chunk(64 * 1024, 'a');
    QByteArray answer;
    for (int i = 0; i < 40 && socket.state() == QAbstractSocket::ConnectedState; ++i) {
        socket.write(chunk);
        // Waiting here runs the event loop, so data can move and the socket can notice the
        // closing. The loop ends as soon as it does.
        QTest::qWait(10);
        answer += socket.readAll();
    }
    QTRY_VERIFY_WITH_TIMEOUT(socket.state() != QAbstractSocket::ConnectedState, 5000);
    // Picks up what arrived between the last turn of the loop and the disconnect.
    answer += socket.readAll();
    QVERIFY2(answer.startsWith("HTTP/1.1 413 "), answer.left(100).constData());
    QVERIFY(answer.contains("Connection: close"));
    QCOMPARE(rig.routing.port(0).name, QStringLiteral("Output1"));
    // The server goes on serving others.
    QCOMPARE(httpRequest(rig.port(), "GET", "/api/v1/state").status, 200);
}

// The rows mix both kinds of peer, since some refusals depend on the token rule beyond the
// loopback and others must hold for local clients as well.
void TestHttpParts::webSocketRefusedWith1008_data()
{
    QTest::addColumn<bool>("fromBeyond");
    QTest::addColumn<QByteArray>("pathAndQuery");
    QTest::addColumn<QByteArray>("origin");

    QTest::newRow("another path") << false << QByteArray("/api/v1/state") << QByteArray();
    QTest::newRow("root") << false << QByteArray("/") << QByteArray();
    QTest::newRow("wrong token") << true << "/api/v1/events?token=" + AccessToken::generate()
                                 << QByteArray();
    QTest::newRow("wrong token from the loopback")
        << false << "/api/v1/events?token=" + AccessToken::generate() << QByteArray();
    QTest::newRow("no token") << true << QByteArray("/api/v1/events") << QByteArray();
    // The path lacks the final "s" of events. A right token must not make up for a wrong path.
    QTest::newRow("right token, another path")
        << true << "/api/v1/event?token=" + Token << QByteArray();
    QTest::newRow("another site's page")
        << false << QByteArray("/api/v1/events") << QByteArray("http://attacker.example");
    // The %20 decodes to a space, so the id offered is "a b", which is not accepted as a client
    // id.
    QTest::newRow("bad client id")
        << false << QByteArray("/api/v1/events?client=a%20b") << QByteArray();
}

void TestHttpParts::webSocketRefusedWith1008()
{
    QFETCH(bool, fromBeyond);
    QFETCH(QByteArray, pathAndQuery);
    QFETCH(QByteArray, origin);
    Rig rig(fromBeyond);
    EventClient events;
    HeaderList headers;
    if (!origin.isEmpty())
        headers.append({"Origin", origin});
    events.open(rig.port(), pathAndQuery, headers);
    // 1008 is the WebSocket code for a policy violation. Unlike a failed handshake, a close code
    // is something a page's script can read.
    QCOMPARE(events.waitForClose(), 1008);
    // The server may drop its side a little after the client sees the close, so the counts are
    // polled instead of read once.
    QTRY_COMPARE_WITH_TIMEOUT(rig.server->eventClientCount(), 0, 2000);
    // The connection no longer counts against the client limit.
    QTRY_COMPARE_WITH_TIMEOUT(rig.server->clientCount(), 0, 5000);
}

// Plays several clients against one lock: desk-tablet takes it and listens, stage-phone is refused
// and later forces it open. The event stream stays open throughout, to show that changes are also
// announced.
void TestHttpParts::locksBelongToTheirClient()
{
    Rig rig;
    EventClient events;
    QVERIFY(events.open(rig.port(), "/api/v1/events?client=desk-tablet"));
    // The id given in the URL comes back in the first message, so the client knows the name under
    // which it is known.
    QCOMPARE(events.next().value("clientId").toString(), QStringLiteral("desk-tablet"));

    const QByteArray path = "/api/v1/locks/3";
    QCOMPARE(rig.put(path, R"({"locked":true})").status, 400); // no client id
    const HttpReply locked = rig.put(path, R"({"locked":true})", client("desk-tablet"));
    QCOMPARE(locked.status, 200);
    QCOMPARE(locked.json().value("holder").toString(), QStringLiteral("desk-tablet"));
    const QJsonObject event = events.waitFor("lock");
    // Output 3 on the wire is index 2 in the service, which is how lockHolder() is asked below.
    QCOMPARE(event.value("output").toInt(), 3);
    QCOMPARE(event.value("locked").toBool(), true);

    // Another client can neither take nor end it; the refusal names the holder.
    for (const QByteArray &body :
         {QByteArray(R"({"locked":true})"), QByteArray(R"({"locked":false})")}) {
        const HttpReply refused = rig.put(path, body, client("stage-phone"));
        QCOMPARE(refused.status, 409);
        QCOMPARE(refused.error(), QStringLiteral("Output 3 is locked by desk-tablet"));
        QCOMPARE(refused.json().value("holder").toString(), QStringLiteral("desk-tablet"));
    }
    QCOMPARE(rig.service->lockHolder(2), QStringLiteral("desk-tablet"));

    // Forcing needs this PC or an allowed network; a token alone is not enough.
    Rig remote(true);
    // Locks through the service directly, since this Rig only has to start out with a holder; how
    // a lock is taken over HTTP was covered above.
    QCOMPARE(remote.service->lock(2, QStringLiteral("desk-tablet")).outcome,
             OperationResult::Outcome::Done);
    const HttpReply notHere = remote.put(path, R"({"locked":false,"force":true})",
                                         HeaderList{{"Authorization", "Bearer " + Token}});
    // The token is right, so this is 403 and not 401: the client is known to be allowed in, but
    // not to force.
    QCOMPARE(notHere.status, 403);
    QCOMPARE(remote.service->lockHolder(2), QStringLiteral("desk-tablet"));

    const HttpReply forced =
        rig.put(path, R"({"locked":false,"force":true})", client("stage-phone"));
    // The same request succeeds on the first Rig, where the peer is the loopback, even though the
    // lock belongs to another client.
    QCOMPARE(forced.status, 200);
    QCOMPARE(forced.json().value("locked").toBool(), false);
    QVERIFY(rig.service->lockHolder(2).isEmpty());
    QCOMPARE(events.waitFor("lock").value("locked").toBool(), false);

    // A stream that closes frees its place among the clients.
    QCOMPARE(rig.server->eventClientCount(), 1);
    events.socket().close();
    QTRY_COMPARE_WITH_TIMEOUT(rig.server->eventClientCount(), 0, 5000);
    QTRY_COMPARE_WITH_TIMEOUT(rig.server->clientCount(), 0, 5000);
}

void TestHttpParts::namesChangeAndBadNamesChangeNothing()
{
    Rig rig;
    EventClient events;
    QVERIFY(events.open(rig.port(), "/api/v1/events"));
    // Takes the opening message off the stream, so the silence check at the end cannot stumble
    // over it.
    QVERIFY(!events.next().isEmpty());

    const HttpReply named = rig.put("/api/v1/names/inputs/4", R"({"name":"Camera 左"})");
    QCOMPARE(named.status, 200);
    QCOMPARE(named.json().value("name").toString(), QStringLiteral("Camera 左"));
    QCOMPARE(named.json().value("side").toString(), QStringLiteral("input"));
    const QJsonObject event = events.waitFor("name");
    QCOMPARE(event.value("number").toInt(), 4);
    QCOMPARE(event.value("side").toString(), QStringLiteral("input"));
    QCOMPARE(event.value("name").toString(), QStringLiteral("Camera 左"));
    // The model keeps outputs and inputs in one list, so input 4 is found by way of inputIndex(3)
    // and not by its number alone.
    QCOMPARE(rig.routing.port(rig.routing.inputIndex(3)).name, QStringLiteral("Camera 左"));

    // Three ways to fail: the raw string leaves \t for JSON to turn into a tab character, the
    // second body breaks off before the value, and the third name has 300 characters where 259 are
    // allowed.
    for (const QByteArray &body : {QByteArray(R"({"name":"tab\there"})"), QByteArray(R"({"name":)"),
                                   QByteArray(R"({"name":")" + QByteArray(300, 'x') + R"("})")}) {
        const HttpReply refused = rig.put("/api/v1/names/inputs/4", body);
        QCOMPARE(refused.status, 400);
        QVERIFY(!refused.error().isEmpty());
    }
    QCOMPARE(rig.routing.port(rig.routing.inputIndex(3)).name, QStringLiteral("Camera 左"));
    // The refused names must not be announced either. Only the absence of a message can show that,
    // hence a wait that is expected to come back empty.
    QVERIFY(events.next(300).isEmpty());
}

void TestHttpParts::routesNeedTheDevice()
{
    Rig rig;
    const HttpReply state = httpRequest(rig.port(), "GET", "/api/v1/state");
    // The default is true, so a missing field would fail the comparison instead of passing for
    // "not present".
    QCOMPARE(state.json().value("connection").toObject().value("present").toBool(true), false);
    // The route is valid for this matrix, so the absent device is the only ground left for a
    // refusal.
    const HttpReply reply =
        httpRequest(rig.port(), "POST", "/api/v1/routes", R"({"routes":[{"output":1,"input":2}]})");
    QCOMPARE(reply.status, 503);
    QCOMPARE(reply.error(), QStringLiteral("the device is not connected"));
}

void TestHttpParts::clientLimit()
{
    Rig rig;
    // Sockets can be neither copied nor moved, so the vector owns them through pointers. Keeping
    // them in it is what holds the connections open.
    std::vector<std::unique_ptr<QTcpSocket>> open;
    for (int i = 0; i < HttpLimits::MaxClients; ++i) {
        auto socket = std::make_unique<QTcpSocket>();
        socket->connectToHost(QStringLiteral("127.0.0.1"), rig.port());
        QTRY_COMPARE_WITH_TIMEOUT(socket->state(), QAbstractSocket::ConnectedState, 5000);
        open.push_back(std::move(socket));
    }
    // A socket can report itself connected before the server has accepted it, so the server's own
    // count is awaited. These connections send nothing and still take up places.
    QTRY_COMPARE_WITH_TIMEOUT(rig.server->clientCount(), HttpLimits::MaxClients, 5000);
    const HttpReply refused = httpRequest(rig.port(), "GET", "/api/v1/state");
    QCOMPARE(refused.status, 503);
    // The number in the text must agree with MaxClients; changing that limit means changing this
    // line too.
    QVERIFY2(refused.error().contains("64 clients"), qPrintable(refused.error()));

    // One leaves, and the next is served.
    open.front()->disconnectFromHost();
    open.erase(open.begin());
    // Waits until the server has noticed the departure; a request sent sooner could still meet a
    // full house and get 503.
    QTRY_COMPARE_WITH_TIMEOUT(rig.server->clientCount(), HttpLimits::MaxClients - 1, 5000);
    QCOMPARE(httpRequest(rig.port(), "GET", "/api/v1/state").status, 200);
}

// Supplies main() with an application object, which sockets and timers need for their event loop.
// The moc file is included below because the class with Q_OBJECT is defined in a source file, not
// a header.
QTEST_MAIN(TestHttpParts)
#include "tst_http_parts.moc"
