#!/usr/bin/env bash
# Builds the .deb from a configured build folder, has lintian check it (no error, no warning),
# installs it with apt-get as a user would, checks the installed files (menu entry, AppStream
# description, icons, translation, manual pages, shell completions, copyright), runs
# "yanzhou-cli --version", "yanzhou --version", one conversion and clips into the default
# output folder from the installed programs, and removes the package again. Needs root; a
# system where the package is installed already is left alone.
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "${1:-build}")

if [ "$(id -u)" -ne 0 ]; then
  echo "test-package: skipped (installing a package needs root)"
  exit 0
fi
if dpkg-query -W -f='${Status}' yanzhou 2>/dev/null | grep -q 'install ok installed'; then
  echo "test-package: skipped (a yanzhou package is installed already)"
  exit 0
fi

fail() { echo "test-package: FAIL: $*" >&2; exit 1; }

(cd "$build" && cpack -G DEB >/dev/null)
deb=$(ls -t "$build"/yanzhou_*.deb | head -n 1)
echo "test-package: $deb"
dpkg-deb -f "$deb" Depends
# Debian's own checks of a package: every error and warning fails (lintian says root should
# not run it, and runs).
lintian --fail-on error,warning "$deb" 2> >(grep -v 'root privileges' >&2) || fail "lintian: see above"

work=$(mktemp -d)
cleanup() {
  DEBIAN_FRONTEND=noninteractive apt-get remove -y --purge yanzhou >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT

DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "$deb" >/dev/null

[ "$(command -v yanzhou-cli)" = /usr/bin/yanzhou-cli ] || fail "yanzhou-cli is not in /usr/bin"
desktop-file-validate /usr/share/applications/yanzhou.desktop || fail "the menu entry does not validate"
metainfo=/usr/share/metainfo/com.example.yanzhou.metainfo.xml
[ -s "$metainfo" ] || fail "no AppStream description"
if command -v appstreamcli >/dev/null; then
  appstreamcli validate --no-net "$metainfo" >/dev/null || fail "the AppStream description does not validate"
fi
for size in 16 32 48 128 256; do
  [ -s "/usr/share/icons/hicolor/${size}x${size}/apps/yanzhou.png" ] || fail "no ${size} pixel icon"
done
[ -s /usr/share/yanzhou/translations/yanzhou_en.qm ] || fail "no translation"
for page in yanzhou yanzhou-cli; do
  [ -s "/usr/share/man/man1/$page.1.gz" ] || fail "no manual page for $page"
done
[ -s /usr/share/bash-completion/completions/yanzhou-cli ] || fail "no bash completion"
[ -s /usr/share/zsh/vendor-completions/_yanzhou-cli ] || fail "no zsh completion"
[ -s /usr/share/fish/vendor_completions.d/yanzhou-cli.fish ] || fail "no fish completion"
[ -s /usr/share/doc/yanzhou/copyright ] && [ -s /usr/share/doc/yanzhou/changelog.gz ] ||
  fail "no copyright file or changelog"

version=$(grep -Po 'project\(yanzhou VERSION \K[0-9.]+' CMakeLists.txt)
[ "$(yanzhou-cli --version)" = "yanzhou-cli $version" ] || fail "yanzhou-cli --version: $(yanzhou-cli --version)"
[ "$(yanzhou --version)" = "yanzhou $version" ] || fail "yanzhou --version: $(yanzhou --version)"

# One conversion from the installed program, as a user with a fresh home: the run directory
# is the user's data folder, the tool the system's ffmpeg.
export HOME="$work/home"
mkdir -p "$HOME"
unset YANZHOU_RUN_DIR XDG_DATA_HOME
ffmpeg -v error -f lavfi -i testsrc=duration=1:size=160x120:rate=25 -f lavfi -i sine=duration=1 \
  -c:v libx264 -c:a aac -shortest "$work/clip.mp4"
out=$(cd "$work" && yanzhou-cli convert --format mkv --into "$work/out" clip.mp4)
echo "$out"
[[ "$out" == 任务完成$'\t'"$work/out/clip.mkv"$'\t'* ]] || fail "unexpected result line"
ffprobe -v error -show_entries stream=codec_type -of csv=p=0 "$work/out/clip.mkv" | grep -q video ||
  fail "the output has no video"
[ -e "$HOME/.local/share/yanzhou/bin/ffmpeg" ] || fail "the run directory is not the user's data folder"
[ "$(readlink -f "$HOME/.local/share/yanzhou/bin/ffmpeg")" = "$(readlink -f "$(command -v ffmpeg)")" ] ||
  fail "the tool is not the system's ffmpeg"
[ ! -e /usr/bin/data ] && [ ! -e /usr/bin/bin ] || fail "the program wrote beside its executable"
out=$(cd "$work" && yanzhou-cli --lang en convert --format ts --into "$work/out" clip.mp4)
[[ "$out" == Done$'\t'* ]] || fail "--lang en: $out"

# Without a folder of the user's own, an installed copy saves where videos are kept, never in
# its hidden data folder: ~/Videos/新媒体, or the English name in English.
out=$(cd "$work" && yanzhou-cli clip --hflip clip.mp4)
[[ "$out" == ">任务完成<"$'\t'"$HOME/Videos/新媒体/clip.mp4"$'\t'* ]] || fail "default output folder: $out"
[ -s "$HOME/Videos/新媒体/clip.mp4" ] || fail "no output in ~/Videos/新媒体"
out=$(cd "$work" && yanzhou-cli --lang en clip --hflip clip.mp4)
[[ "$out" == ">Done<"$'\t'"$HOME/Videos/New videos/clip.mp4"$'\t'* ]] || fail "default output folder (en): $out"
[ ! -e "$HOME/.local/share/yanzhou/新媒体" ] || fail "an output folder in the hidden data folder"
# A subtitle its font cannot draw whole (an emoji) is drawn by the installed text painter.
[ -x /usr/libexec/yanzhou/yanzhou-draw-text ] || fail "no text painter in /usr/libexec/yanzhou"
out=$(cd "$work" && yanzhou-cli clip --subtitle "新品🔥 Hello" --into "$work/emoji" clip.mp4)
[[ "$out" == ">任务完成<"$'\t'"$work/emoji/clip.mp4"$'\t'* ]] || fail "subtitle with an emoji: $out"
echo "test-package: passed"
