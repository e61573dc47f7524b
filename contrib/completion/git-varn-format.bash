# Bash completion for "git varn-format".
#
# Git's completion for bash calls _git_varn_format to complete the words after
# "git varn-format". Where bash-completion is installed, Git's completion loads this file by
# itself from a completions directory (for example ~/.local/share/bash-completion/completions
# or /usr/local/share/bash-completion/completions) under the name git-varn-format. Elsewhere,
# source Git's completion script and then this file from ~/.bashrc.
#
# Options complete as options, the values of --commit as revisions, those of --report as the
# report formats, and other words as revisions (each side of a range such as main..HEAD or
# main...HEAD too) or, when none matches, as file names; after "--" only file names complete.

_git_varn_format ()
{
	__git_has_doubledash && return

	case "$prev" in
	--commit)
		__git_complete_refs
		return
		;;
	--report)
		__gitcomp "github sarif gitlab json"
		return
		;;
	--binary|--extensions|--style|-j|--jobs)
		# A value of the user's own: let bash fall back to file names.
		return
		;;
	esac

	case "$cur" in
	--commit=*)
		__git_complete_refs --cur="${cur#--commit=}"
		return
		;;
	--report=*)
		__gitcomp "github sarif gitlab json" "" "${cur#--report=}"
		return
		;;
	--install-hook=*)
		__gitcomp "check fix" "" "${cur#--install-hook=}"
		return
		;;
	--*=*)
		return
		;;
	-*)
		__gitcomp "
			--binary= --commit= --diff --diffstat --confine --no-confine --extensions= --force --merge --patch
			--quiet --staged --cached --style= --untracked --no-untracked --verbose --diff_from_common_commit
			--merge-base --each-commit --jobs= --report= --install-hook --undo --help --version
			"
		return
		;;
	esac

	__git_complete_revlist
}
