# Sourced by the benchmark scripts: the same isolation as the integration tests, so that no
# setting of the machine or the user reaches Git. Needs $work (the scratch directory) and $build
# (the build directory holding the tool and the stand-in formatter).
while IFS= read -r name; do
    unset "$name"
done < <(compgen -e | grep -E '^(GIT_|VARN_FORMAT_)' || true)
export HOME=$work/home GIT_CONFIG_NOSYSTEM=1 GIT_CONFIG_GLOBAL=$work/home/.gitconfig
export GIT_AUTHOR_NAME="Bench Author" GIT_AUTHOR_EMAIL=author@example.com
export GIT_COMMITTER_NAME="Bench Committer" GIT_COMMITTER_EMAIL=committer@example.com
export GIT_AUTHOR_DATE="2005-04-07T22:13:13Z" GIT_COMMITTER_DATE="2005-04-07T22:13:13Z"
export LC_ALL=C TZ=UTC GIT_PAGER=cat PAGER=cat
export PATH=$build/bin:$build/stand-in:$PATH
mkdir -p "$HOME"
: >"$HOME/.gitconfig"
