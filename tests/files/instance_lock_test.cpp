/*
 * Tests the folder lock first with several lock objects in one process and then with a forked
 * child that is killed while it holds the lock. A pipe carries the child's result to the parent,
 * so the parent tries the folder only when the child has finished its own attempt.
 */
#include "files/instance_lock.h"

#include "../temp_dir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace {

TEST(Instanzsperre, OneHolderPerFolder)
{
    TempDir a, b;
    auto erste = std::make_unique<Instanzsperre>();
    Instanzsperre zweite, andere;
    EXPECT_EQ(erste->sperren(a.pfad()), Instanzsperre::Ergebnis::gesperrt);
    EXPECT_EQ(zweite.sperren(a.pfad()), Instanzsperre::Ergebnis::belegt);
    EXPECT_EQ(andere.sperren(b.pfad()), Instanzsperre::Ergebnis::gesperrt);
    // Destroying the holder frees the folder, and the same object that was refused before can then
    // take it.
    erste.reset();
    EXPECT_EQ(zweite.sperren(a.pfad()), Instanzsperre::Ergebnis::gesperrt);
    EXPECT_EQ(Instanzsperre().sperren(a / "gibtsnicht"), Instanzsperre::Ergebnis::fehler);
    // The lock is on the folder: nothing is written into it.
    EXPECT_TRUE(std::filesystem::is_empty(a.pfad()));
}

TEST(Instanzsperre, KilledHolderDoesNotBlock)
{
    TempDir a;
    int rohr[2];
    ASSERT_EQ(::pipe(rohr), 0);
    const pid_t kind = ::fork();
    ASSERT_GE(kind, 0);
    if (kind == 0) {
        Instanzsperre s;
        const char ok = s.sperren(a.pfad()) == Instanzsperre::Ergebnis::gesperrt ? '1' : '0';
        (void)!::write(rohr[1], &ok, 1);
        ::pause();
        ::_exit(0);
    }
    char ok = 0;
    ASSERT_EQ(::read(rohr[0], &ok, 1), 1);
    EXPECT_EQ(ok, '1');
    EXPECT_EQ(Instanzsperre().sperren(a.pfad()), Instanzsperre::Ergebnis::belegt);
    ::kill(kind, SIGKILL);
    ::waitpid(kind, nullptr, 0);
    // waitpid returned only once the child was gone, so this attempt does not race with its exit.
    EXPECT_EQ(Instanzsperre().sperren(a.pfad()), Instanzsperre::Ergebnis::gesperrt);
    ::close(rohr[0]);
    ::close(rohr[1]);
}

} // namespace
